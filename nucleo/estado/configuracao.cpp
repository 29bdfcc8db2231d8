/*
 * Keeps settings in one JSON object, governed by a static table of rows. Typed reads take the
 * stored value and fall back to the row's default when the type does not fit. Typed setters check
 * the row's type, fit the value to the row and end in gravar, which writes the map before it calls
 * the listener, the signal and the save hook. restaurar bypasses gravar: it lays a stored object
 * over the defaults, repairs lists and signals the keys that differ.
 */
#include "nucleo/estado/configuracao.h"

#include "nucleo/base/idioma.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace nucleo {

namespace {

using T = TipoCfg;

// A key that is a whole number and nothing else ("74", "-1").
std::optional<int> inteiroExato(const std::string &s) {
    int n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars stops at the first character it cannot use, so the end pointer must be checked
    // too: "74x" parses 74 but leaves the x and is refused. An empty string and a number too large
    // for int give an error code.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return n;
}

bool eDoTipo(const Json &v, TipoCfg tipo) { return tipo == T::mapa ? v.is_object() : v.is_string(); }

// The elements of a list that the key takes; whether any was left out.
bool filtrar(Json &lista, TipoCfg elemento) {
    const auto antes = lista.size();
    lista.erase(std::remove_if(lista.begin(), lista.end(), [&](const Json &e) { return !eDoTipo(e, elemento); }),
                lista.end());
    return lista.size() != antes;
}

// Stored text may hold anything, even invalid UTF-8.
std::string comoTexto(const Json &j) {
    // A string comes back without quotes, anything else as compact JSON, so 12 gives "12". The
    // replace handler puts a replacement character where dump would otherwise throw on invalid
    // UTF-8.
    return j.is_string() ? j.get<std::string>() : j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

const std::vector<ChaveCfg> &Configuracao::tabela() {
    // Built at first use and not resized afterwards, so references to rows stay valid.
    static const std::vector<ChaveCfg> t = {
        {.nome = "seamless", .tipo = T::booleano, .padrao = true},
        {.nome = "curvaVel", .tipo = T::inteiro, .padrao = 1, .minimo = 0, .maximo = 3},
        {.nome = "pedalInvertido", .tipo = T::booleano, .padrao = false},
        {.nome = "programChange", .tipo = T::booleano, .padrao = true},
        // Read by the engine at its start.
        {.nome = "androidBaixa", .tipo = T::booleano, .padrao = true},
        // The engine's own limits for a part's voices.
        {.nome = "poly", .tipo = T::inteiro, .padrao = 128, .minimo = 4, .maximo = 256, .ouvinte = OuvinteCfg::motor},
        // Frames per audio block, taken at the engine's next start.
        {.nome = "buffer", .tipo = T::inteiro, .padrao = 256, .minimo = 32, .maximo = 4096},
        {.nome = "bluetooth", .tipo = T::booleano, .padrao = false},
        // Remembered Bluetooth devices: id -> name.
        {.nome = "bleConhecidos", .tipo = T::mapa, .padrao = Json::object()},
        // What each learnt controller drives: {"alvo", "cc", "ch", "chA"}.
        {.nome = "mapa", .tipo = T::lista, .padrao = Json::array(), .elemento = T::mapa},
        {.nome = "cc7", .tipo = T::texto, .padrao = "canal", .opcoes = {"canal", "master", "ignorar"}},
        {.nome = "pickup", .tipo = T::booleano, .padrao = false},
        {.nome = "meioPedal", .tipo = T::booleano, .padrao = true},
        // The calibrated soft and hard velocities; 0 = not calibrated.
        {.nome = "velSuave", .tipo = T::inteiro, .padrao = 0, .minimo = 0, .maximo = 127},
        {.nome = "velForte", .tipo = T::inteiro, .padrao = 0, .minimo = 0, .maximo = 127},
        {.nome = "velFixa", .tipo = T::inteiro, .padrao = 100, .minimo = 1, .maximo = 127},
        {.nome = "clockIn", .tipo = T::booleano, .padrao = true},
        {.nome = "midiOut", .tipo = T::booleano, .padrao = true},
        // The one output MIDI OUT goes to; "" = every output.
        {.nome = "midiOutDev", .tipo = T::texto, .padrao = ""},
        {.nome = "favoritos", .tipo = T::lista, .padrao = Json::array()},
        // Any code other than those translated follows the system.
        {.nome = "idioma", .tipo = T::texto, .padrao = "auto", .ouvinte = OuvinteCfg::idioma},
        // Device ids the player switched off.
        {.nome = "midiDesligados", .tipo = T::lista, .padrao = Json::array(), .desdeInicio = false},
        {.nome = "portaVirtual", .tipo = T::booleano, .padrao = false, .desdeInicio = false},
        // The chord pad's own settings, read and held to range by the pad.
        {.nome = "pad", .tipo = T::mapa, .padrao = Json::object(), .desdeInicio = false},
        // Usage data: the answer (absent = not asked), whether it was ever
        // given, and the id sent with it.
        {.nome = "medir", .tipo = T::booleano, .padrao = false, .desdeInicio = false},
        {.nome = "medirMarcado", .tipo = T::booleano, .padrao = false, .desdeInicio = false},
        {.nome = "medirId", .tipo = T::texto, .padrao = "", .desdeInicio = false},
        // The on-screen keyboard; its sizes are held by the screen, which
        // knows the window.
        {.nome = "tecladoTela", .tipo = T::booleano, .padrao = true, .desdeInicio = false},
        {.nome = "tecladoAltura", .tipo = T::numero, .padrao = Json(), .desdeInicio = false},
        {.nome = "tecladoTecla", .tipo = T::numero, .padrao = Json(), .desdeInicio = false},
        {.nome = "tecladoInicio", .tipo = T::numero, .padrao = Json(), .desdeInicio = false},
        // The controller map of earlier versions (number -> target), moved
        // into "mapa" at the restore and kept empty.
        {.nome = "ccMap", .tipo = T::mapa, .padrao = Json::object(), .desdeInicio = false},
    };
    return t;
}

const ChaveCfg &Configuracao::chave(std::string_view nome) {
    static const auto indice = [] {
        std::unordered_map<std::string_view, std::size_t> m;
        for (std::size_t i = 0; i < tabela().size(); ++i) m.emplace(tabela()[i].nome, i);
        return m;
    }();
    const auto it = indice.find(nome);
    if (it == indice.end()) throw std::out_of_range("cfg: chave desconhecida " + std::string(nome));
    return tabela()[it->second];
}

Json Configuracao::padroes() {
    Json m = Json::object();
    for (const ChaveCfg &c : tabela())
        if (c.desdeInicio) m[c.nome] = c.padrao;
    return m;
}

Configuracao::Configuracao() : Configuracao(Ligacoes{}) {}

Configuracao::Configuracao(Ligacoes ligacoes)
    : lig_(std::move(ligacoes)), mapa_(padroes()), sinais_(std::make_unique<Notificador[]>(tabela().size())) {}

// c must be a row of tabela() itself, as chave returns it: the result is a pointer difference, and
// a copy of a row would give a meaningless index.
std::size_t Configuracao::lugar(const ChaveCfg &c) const { return std::size_t(&c - tabela().data()); }

// ---- Reads ----

const Json &Configuracao::valor(std::string_view chave) const {
    // The parameter hides the static method of the same name, hence the qualified call. The
    // reference returned may point into mapa_, so copy the value if a change can come before its
    // use.
    const ChaveCfg &c = Configuracao::chave(chave);
    const auto it = mapa_.find(c.nome);
    return it == mapa_.end() ? c.padrao : *it;
}

bool Configuracao::contem(std::string_view chave) const { return mapa_.contains(Configuracao::chave(chave).nome); }

bool Configuracao::booleano(std::string_view chave) const {
    const Json &v = valor(chave);
    // No conversion is made: a stored 1 is not a boolean and reads as the default. A key whose
    // default is not a boolean either, such as "poly", reads as false.
    if (v.is_boolean()) return v.get<bool>();
    const Json &p = Configuracao::chave(chave).padrao;
    return p.is_boolean() && p.get<bool>();
}

double Configuracao::numero(std::string_view chave) const {
    if (const auto n = numeroDe(valor(chave))) return *n;
    return numeroDe(Configuracao::chave(chave).padrao).value_or(0);
}

int Configuracao::inteiro(std::string_view chave) const {
    if (const auto n = inteiroDe(valor(chave))) return *n;
    return inteiroDe(Configuracao::chave(chave).padrao).value_or(0);
}

std::string Configuracao::texto(std::string_view chave) const {
    const Json &v = valor(chave);
    if (v.is_string()) return v.get<std::string>();
    const Json &p = Configuracao::chave(chave).padrao;
    return p.is_string() ? p.get<std::string>() : std::string();
}

// ---- Changes ----

namespace {
const ChaveCfg &doTipo(std::string_view chave, TipoCfg tipo) {
    const ChaveCfg &c = Configuracao::chave(chave);
    if (c.tipo != tipo) throw std::invalid_argument("cfg: " + std::string(chave) + " é de outro tipo");
    return c;
}
}  // namespace

void Configuracao::definirBool(std::string_view chave, bool v, bool salvar) {
    gravar(doTipo(chave, T::booleano), v, salvar);
}

void Configuracao::definirInt(std::string_view chave, int v, bool salvar) {
    const ChaveCfg &c = doTipo(chave, T::inteiro);
    // The limits are doubles, and a 32-bit int fits a double exactly, so the clamp loses nothing.
    // For "poly", 300 becomes 256 and 2 becomes 4.
    gravar(c, int(std::clamp(double(v), c.minimo, c.maximo)), salvar);
}

void Configuracao::definirNumero(std::string_view chave, double v, bool salvar) {
    const ChaveCfg &c = doTipo(chave, T::numero);
    // NaN would pass through clamp, since its comparisons are false, and an infinity would pass
    // where the row has no limits; JSON has no number for either.
    if (!std::isfinite(v)) return;
    gravar(c, std::clamp(v, c.minimo, c.maximo), salvar);
}

void Configuracao::definirTexto(std::string_view chave, std::string v, bool salvar) {
    const ChaveCfg &c = doTipo(chave, T::texto);
    // A row without options takes any text. A refused text returns before gravar, so nothing is
    // saved or signalled either: "cc7" set to "outro" keeps its value.
    if (!c.opcoes.empty() && std::find(c.opcoes.begin(), c.opcoes.end(), v) == c.opcoes.end()) return;
    gravar(c, std::move(v), salvar);
}

void Configuracao::definirLista(std::string_view chave, Json lista, bool salvar) {
    const ChaveCfg &c = doTipo(chave, T::lista);
    if (!lista.is_array()) return;
    gravar(c, std::move(lista), salvar);
}

void Configuracao::definirMapa(std::string_view chave, Json mapa, bool salvar) {
    const ChaveCfg &c = doTipo(chave, T::mapa);
    if (!mapa.is_object()) return;
    gravar(c, std::move(mapa), salvar);
}

void Configuracao::definir(std::string_view chave, const Json &v, bool salvar) {
    switch (Configuracao::chave(chave).tipo) {
    case T::booleano:
        if (v.is_boolean()) definirBool(chave, v.get<bool>(), salvar);
        break;
    case T::inteiro:
        if (const auto n = inteiroDe(v)) definirInt(chave, *n, salvar);
        break;
    case T::numero:
        if (const auto n = numeroDe(v)) definirNumero(chave, *n, salvar);
        break;
    case T::texto:
        if (v.is_string()) definirTexto(chave, v.get<std::string>(), salvar);
        break;
    case T::lista: definirLista(chave, v, salvar); break;
    case T::mapa: definirMapa(chave, v, salvar); break;
    }
}

void Configuracao::apagar(std::string_view chave, bool salvar) {
    const ChaveCfg &c = Configuracao::chave(chave);
    const bool havia = mapa_.erase(c.nome) > 0;
    if (havia) Q_EMIT sinais_[lugar(c)].mudou();
    if (salvar) lig_.salvar();
}

// The key's listeners hear even an equal value: the engine or the language
// may have been set apart from the map.
void Configuracao::gravar(const ChaveCfg &c, Json v, bool salvar) {
    const auto it = mapa_.find(c.nome);
    // Compared before the write, while the old value is still there. A key that was absent counts
    // as changed even when v equals its default, as with a first "medir" set to false.
    const bool mudou = it == mapa_.end() || *it != v;
    // The map must hold the new value before the listeners run, because they read it back:
    // Estado's motor hook takes "poly" through cfg, and texto below reads this key again.
    mapa_[c.nome] = std::move(v);
    if (c.ouvinte == OuvinteCfg::motor) lig_.motor();
    if (c.ouvinte == OuvinteCfg::idioma) Idioma::definir(texto(c.nome));
    if (mudou) Q_EMIT sinais_[lugar(c)].mudou();
    if (salvar) lig_.salvar();
}

const Notificador &Configuracao::mudou(std::string_view chave) const {
    return sinais_[lugar(Configuracao::chave(chave))];
}

// ---- Restoring ----

bool Configuracao::restaurar(Json lido) {
    // The old map is kept for the comparison at the end. Starting again from the defaults means
    // that a key missing from lido does not keep its earlier value.
    const Json antes = std::exchange(mapa_, padroes());
    bool danificado = !lido.is_object();
    if (lido.is_object()) {
        for (const auto &[k, v] : lido.items()) mapa_[k] = v;
    }
    for (const ChaveCfg &c : tabela()) {
        if (c.tipo != T::lista) continue;
        // operator[] adds a null for a list that is absent, such as "midiDesligados" in a fresh
        // map, so null does not count as damage. It then becomes an empty array, and filtrar can
        // run on it.
        Json &l = mapa_[c.nome];
        danificado |= !l.is_null() && !l.is_array();
        if (!l.is_array()) l = Json::array();
        danificado |= filtrar(l, c.elemento);
    }
    Json &conhecidos = mapa_["bleConhecidos"];
    if (!conhecidos.is_object()) {
        danificado = true;
        conhecidos = Json::object();
    }
    if (const auto antigo = mapa_.find("ccMap"); antigo != mapa_.end()) {
        danificado |= !antigo->is_object();
        // Emptied as it is read, so that a map stored after this restore does not bring back
        // entries the player has since removed.
        const Json ccMap = std::exchange(*antigo, Json::object());
        // Already an array holding only objects after the loop over the lists, which is why that
        // loop has to come first.
        Json &mapa = mapa_["mapa"];
        if (ccMap.is_object()) {
            for (const auto &[k, alvo] : ccMap.items()) {
                const auto cc = inteiroExato(k);
                if (!cc) continue;
                const std::string alvoTexto = comoTexto(alvo);
                const bool existe = std::any_of(mapa.begin(), mapa.end(), [&](const Json &e) {
                    const auto a = e.find("alvo");
                    return a != e.end() && a->is_string() && a->get<std::string>() == alvoTexto;
                });
                // {"74": "piano.on"} becomes {"alvo": "piano.on", "cc": 74, "ch": 0}. A target
                // already in the list keeps its entry, so if two old numbers name the same target
                // the first one visited stays. A key that is not a whole number was passed over
                // above.
                if (!existe) mapa.push_back(Json{{"alvo", alvoTexto}, {"cc", *cc}, {"ch", 0}});
            }
        }
    }
    for (const ChaveCfg &c : tabela()) {
        const auto a = antes.find(c.nome);
        const auto d = std::as_const(mapa_).find(c.nome);
        // A key that appears or disappears counts as changed. The values are compared only when
        // both maps have one: the first test has ruled out one-sided presence before *d is read.
        if ((a == antes.end()) != (d == mapa_.end()) || (a != antes.end() && *a != *d))
            Q_EMIT sinais_[lugar(c)].mudou();
    }
    return danificado;
}

}  // namespace nucleo
