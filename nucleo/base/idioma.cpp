/*
 * Turns Portuguese texts into the current language, either before or after their arguments are
 * filled in. carregar reads the table once, on first use, and indexes it by exact key and by
 * patterns cut from keys with placeholders. t looks up the raw key and then fills it, while
 * traduzido starts from a finished message, recovers the arguments by matching it against the
 * patterns and translates these in turn. The language is one shared observable value, which both
 * read at each call.
 */
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"

#include <QFile>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace nucleo {

namespace idioma {
namespace {

// A key with placeholders, cut at them: literais has one more element than
// marcas, and the key reads literais[0] marcas[0] literais[1] ...
struct Molde {
    const Entrada *entrada;
    std::vector<std::string_view> literais;
    std::vector<std::size_t> marcas;
    std::size_t fixos = 0;  // characters outside the placeholders
};

// porChave and moldes point into entradas, so it must not grow, and the table must not be copied,
// once they are built. Moving the table is fine, as a moved vector keeps its buffer.
struct Tabela {
    std::vector<Entrada> entradas;
    std::unordered_map<std::string_view, const Entrada *> porChave;
    std::vector<Molde> moldes;  // the most specific first
};

// The placeholder "{i}" starting at s[abre], if it is one.
std::optional<std::size_t> marca(std::string_view s, std::size_t abre, std::size_t &fim) {
    // From "{12}" at 0, fecha is 3, the result 12 and fim 4. "{}", "{a}" and "{1a}" are plain
    // text, because from_chars has to consume everything between the braces.
    const std::size_t fecha = s.find('}', abre + 1);
    if (fecha == std::string_view::npos || fecha == abre + 1) return std::nullopt;
    std::size_t i = 0;
    const auto [ate, erro] = std::from_chars(s.data() + abre + 1, s.data() + fecha, i);
    if (erro != std::errc() || ate != s.data() + fecha) return std::nullopt;
    fim = fecha + 1;
    return i;
}

// "Canal {0} de {1}" gives literais "Canal ", " de " and "", marcas 0 and 1, and fixos 10.
std::optional<Molde> molde(const Entrada &e) {
    Molde m{&e, {}, {}, 0};
    const std::string_view s = e.pt;
    std::size_t inicio = 0;
    for (std::size_t abre = s.find('{'); abre != std::string_view::npos; abre = s.find('{', abre + 1)) {
        std::size_t fim = 0;
        const auto i = marca(s, abre, fim);
        if (!i) continue;
        m.literais.push_back(s.substr(inicio, abre - inicio));
        m.marcas.push_back(*i);
        inicio = fim;
        // The search resumes at abre + 1, which is now fim, so a placeholder right after this one
        // is found.
        abre = fim - 1;
    }
    if (m.marcas.empty()) return std::nullopt;
    m.literais.push_back(s.substr(inicio));
    for (std::string_view l : m.literais) m.fixos += l.size();
    // A key of placeholders and blanks alone would match any message.
    if (m.fixos < 3) return std::nullopt;
    return m;
}

Tabela carregar() {
    Tabela tab;
    QFile arquivo(QStringLiteral(":/nucleo/traducoes.json"));
    if (!arquivo.open(QIODevice::ReadOnly)) return tab;
    const QByteArray bytes = arquivo.readAll();
    // With exceptions off, bad JSON gives a discarded value, which is not an array, and the table
    // stays empty.
    const auto dados = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!dados.is_array()) return tab;
    for (const auto &linha : dados) {
        if (!linha.is_array() || linha.size() != 3 || !linha[0].is_string() || !linha[1].is_string() ||
            !linha[2].is_string())
            continue;
        tab.entradas.push_back({linha[0].get<std::string>(), linha[1].get<std::string>(), linha[2].get<std::string>()});
    }
    for (const auto &e : tab.entradas) {
        // emplace keeps the first entry when a key repeats.
        tab.porChave.emplace(e.pt, &e);
        if (auto m = molde(e)) tab.moldes.push_back(std::move(*m));
    }
    // Patterns with equally many fixed bytes keep their stored order, so the earlier one is tried
    // first.
    std::stable_sort(tab.moldes.begin(), tab.moldes.end(),
                     [](const Molde &a, const Molde &b) { return a.fixos > b.fixos; });
    return tab;
}

const Tabela &dados() {
    static const Tabela tab = carregar();
    return tab;
}

// Fills "{i}" with the i-th argument in one pass over the text, so an
// argument that itself holds "{1}" (a program named so) is shown as typed.
std::string preencherCom(std::string_view s, const std::vector<std::string_view> &args) {
    std::string r;
    r.reserve(s.size());
    std::size_t pos = 0;
    for (std::size_t abre = s.find('{'); abre != std::string_view::npos; abre = s.find('{', abre + 1)) {
        std::size_t fim = 0;
        const auto i = marca(s, abre, fim);
        // A placeholder without an argument stays in the text as written.
        if (!i || *i >= args.size()) continue;
        r.append(s.substr(pos, abre - pos));
        r.append(args[*i]);
        pos = fim;
        abre = fim - 1;
    }
    r.append(s.substr(pos));
    return r;
}

std::vector<std::string_view> textos(std::initializer_list<Arg> args) {
    // The views borrow from the Arg objects and are good only while args lives.
    std::vector<std::string_view> r;
    r.reserve(args.size());
    for (const Arg &a : args) r.push_back(a.texto());
    return r;
}

// Places the placeholders of m from its k-th on in feito[pos..], each
// holding any text; a placeholder met again must hold the same text.
bool casar(const Molde &m, std::string_view feito, std::size_t pos, std::size_t k,
           std::vector<std::optional<std::string_view>> &args) {
    if (k == m.marcas.size()) return pos == feito.size();  // the last literal was placed with its placeholder
    const std::string_view proximo = m.literais[k + 1];
    // "{0} - {1}" on "A - B - C" first ends {0} at 1 with "A"; {1} then grows until it reaches the
    // end as "B - C". The shortest candidate comes first, and a failed one moves fim to the next
    // occurrence of the literal.
    for (std::size_t fim = feito.find(proximo, pos); fim != std::string_view::npos;
         fim = feito.find(proximo, fim + 1)) {
        auto &vaga = args[m.marcas[k]];
        const auto antes = vaga;
        const std::string_view arg = feito.substr(pos, fim - pos);
        if (antes && *antes != arg) continue;
        vaga = arg;
        if (casar(m, feito, fim + proximo.size(), k + 1, args)) return true;
        // Undoes the binding, or the next candidate would be compared with a failed guess.
        vaga = antes;
    }
    return false;
}

const std::string &traducao(const Entrada &e, const std::string &lingua) { return lingua == "en" ? e.en : e.es; }

}  // namespace

Arg::Arg(double v) {
    char buf[32];
    // Gives the shortest text that reads back as v, whatever the locale: 2.0 becomes "2".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.assign(buf, r.ptr);
}

const std::vector<Entrada> &tabela() { return dados().entradas; }

std::string t(std::string_view texto, std::initializer_list<Arg> args) {
    std::string_view s = texto;
    const std::string &lingua = Idioma::atual().valor();
    if (lingua != "pt") {
        const auto &mapa = dados().porChave;
        if (auto it = mapa.find(texto); it != mapa.end()) s = traducao(*it->second, lingua);
    }
    return preencherCom(s, textos(args));
}

std::string preencher(std::string_view texto, std::initializer_list<Arg> args) {
    return preencherCom(texto, textos(args));
}

std::string traduzido(std::string_view feito) {
    const std::string &lingua = Idioma::atual().valor();
    if (lingua == "pt") return std::string(feito);
    const Tabela &tab = dados();
    if (auto it = tab.porChave.find(feito); it != tab.porChave.end()) return traducao(*it->second, lingua);
    for (const Molde &m : tab.moldes) {
        // Checking both ends first rules out patterns without the costlier search in casar.
        if (!feito.starts_with(m.literais.front()) || !feito.ends_with(m.literais.back())) continue;
        // Slots run up to the highest index: marcas 0 and 2 give three, and slot 1, never matched,
        // becomes an empty text.
        std::vector<std::optional<std::string_view>> args(*std::max_element(m.marcas.begin(), m.marcas.end()) + 1);
        if (!casar(m, feito, m.literais.front().size(), 0, args)) continue;
        std::vector<std::string> partes;
        // The recursion ends because every pattern has at least three fixed bytes, so each
        // argument is shorter than feito.
        for (const auto &a : args) partes.push_back(a ? traduzido(*a) : std::string());
        return preencherCom(traducao(*m.entrada, lingua), std::vector<std::string_view>(partes.begin(), partes.end()));
    }
    return std::string(feito);
}

}  // namespace idioma

Observavel<std::string> &Idioma::atual() {
    static Observavel<std::string> atual("pt");
    return atual;
}

void Idioma::definir(std::optional<std::string_view> codigo) {
    std::string c =
        codigo && (*codigo == "pt" || *codigo == "en" || *codigo == "es") ? std::string(*codigo) : doSistema();
    atual().definir(std::move(c));
}

std::string Idioma::doSistema() {
    // Only the part before the underscore counts: "pt_BR" is cut to "pt".
    const QString nome = QLocale::system().name().section(QLatin1Char('_'), 0, 0).toLower();
    if (nome == QLatin1String("pt")) return "pt";
    if (nome == QLatin1String("es")) return "es";
    return "en";
}

}  // namespace nucleo
