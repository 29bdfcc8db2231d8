/*
 * Turns Portuguese interface texts into the chosen language. The Portuguese text is itself the
 * lookup key: t finds it in a table read once from an embedded JSON resource, takes the English or
 * Spanish wording and fills in the numbered arguments. The language is one shared observable value
 * that starts as "pt" and is replaced through definir.
 */
#include "nucleo/idioma.h"

#include <QFile>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <charconv>
#include <unordered_map>

namespace nucleo {

namespace idioma {
namespace {

struct Tabela {
    std::vector<Entrada> entradas;
    // Keys and pointers refer into entradas, so that vector must not grow once this index is
    // filled. Moving a Tabela keeps the entries where they are; copying one would leave the index
    // pointing into the source.
    std::unordered_map<std::string_view, const Entrada *> porChave;
};

Tabela carregar() {
    Tabela tab;
    QFile arquivo(QStringLiteral(":/nucleo/traducoes.json"));
    if (!arquivo.open(QIODevice::ReadOnly)) return tab;
    const QByteArray bytes = arquivo.readAll();
    // With exceptions turned off, malformed JSON gives a discarded value, which fails the array
    // test below and leaves the table empty.
    const auto dados = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!dados.is_array()) return tab;
    for (const auto &linha : dados) {
        if (!linha.is_array() || linha.size() != 3 || !linha[0].is_string() || !linha[1].is_string() ||
            !linha[2].is_string())
            continue;
        tab.entradas.push_back({linha[0].get<std::string>(), linha[1].get<std::string>(), linha[2].get<std::string>()});
    }
    for (const auto &e : tab.entradas) tab.porChave.emplace(e.pt, &e);
    return tab;
}

const Tabela &dados() {
    static const Tabela tab = carregar();
    return tab;
}

// Fills "{i}" with the i-th argument in one pass over the text, so an
// argument that itself holds "{1}" (a program named so) is shown as typed.
std::string preencher(std::string_view s, std::initializer_list<Arg> args) {
    std::string r;
    r.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t abre = s.find('{', pos);
        if (abre == std::string_view::npos) break;
        const std::size_t fecha = s.find('}', abre + 1);
        if (fecha == std::string_view::npos) break;
        std::size_t i = 0;
        const auto [fim, erro] = std::from_chars(s.data() + abre + 1, s.data() + fecha, i);
        const bool marca = erro == std::errc() && fim == s.data() + fecha && fecha > abre + 1 && i < args.size();
        r.append(s.substr(pos, abre - pos));
        // Only the brace is kept as text and the scan resumes right after it, so in "{a {0}" the
        // inner marker is still filled.
        if (!marca) {
            r.push_back('{');
            pos = abre + 1;
            continue;
        }
        r.append(std::data(args)[i].texto());
        pos = fecha + 1;
    }
    r.append(s.substr(pos));
    return r;
}

}  // namespace

Arg::Arg(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.assign(buf, r.ptr);
}

const std::vector<Entrada> &tabela() { return dados().entradas; }

std::string t(std::string_view texto, std::initializer_list<Arg> args) {
    std::string_view s = texto;
    const std::string &lingua = Idioma::atual().valor();
    // A text with no entry in the table is shown in Portuguese, arguments filled all the same.
    if (lingua != "pt") {
        const auto &mapa = dados().porChave;
        if (auto it = mapa.find(texto); it != mapa.end()) s = lingua == "en" ? it->second->en : it->second->es;
    }
    return preencher(s, args);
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
    // A system locale named "pt_BR" is cut at the underscore and gives "pt".
    const QString nome = QLocale::system().name().section(QLatin1Char('_'), 0, 0).toLower();
    if (nome == QLatin1String("pt")) return "pt";
    if (nome == QLatin1String("es")) return "es";
    return "en";
}

}  // namespace nucleo
