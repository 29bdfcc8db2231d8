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
    std::unordered_map<std::string_view, const Entrada *> porChave;
};

Tabela carregar() {
    Tabela tab;
    QFile arquivo(QStringLiteral(":/nucleo/traducoes.json"));
    if (!arquivo.open(QIODevice::ReadOnly)) return tab;
    const QByteArray bytes = arquivo.readAll();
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

void substituirTodos(std::string &s, std::string_view de, std::string_view por) {
    for (std::size_t pos = s.find(de); pos != std::string::npos; pos = s.find(de, pos + por.size()))
        s.replace(pos, de.size(), por);
}

}  // namespace

Arg::Arg(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    texto_.assign(buf, r.ptr);
}

const std::vector<Entrada> &tabela() { return dados().entradas; }

std::string t(std::string_view texto, std::initializer_list<Arg> args) {
    std::string s(texto);
    const std::string &lingua = Idioma::atual().valor();
    if (lingua != "pt") {
        const auto &mapa = dados().porChave;
        if (auto it = mapa.find(texto); it != mapa.end()) s = lingua == "en" ? it->second->en : it->second->es;
    }
    int i = 0;
    for (const Arg &a : args) substituirTodos(s, "{" + std::to_string(i++) + "}", a.texto());
    return s;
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
    const QString nome = QLocale::system().name().section(QLatin1Char('_'), 0, 0).toLower();
    if (nome == QLatin1String("pt")) return "pt";
    if (nome == QLatin1String("es")) return "es";
    return "en";
}

}  // namespace nucleo
