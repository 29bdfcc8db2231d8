// Estado: configuration and the saved state in the preferences store.
#include "nucleo/estado.h"

#include "nucleo/idioma.h"
#include "nucleo/servicos/preferencias.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace nucleo {

namespace {

// Index order matters: salvarAgora writes slot(i) under nomesSlots[i], and restaurarUltimo reads
// the same name back into refs[i]. Reordering the names would put stored references into the wrong
// slots.
constexpr const char *nomesSlots[] = {"piano", "sample", "camadaA", "camadaB", "orgao"};

// Stored text may hold anything, even invalid UTF-8 in a name: never fail a save on it.
std::string texto(const Json &j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Absent text is replaced by ausente, so a first start parses to the empty shape the caller
// expects. Text that does not parse throws nothing: it gives a discarded value, which is neither
// object, array nor null, and so fails the callers' type checks.
Json decodificar(const std::optional<std::string> &t, const char *ausente) {
    return Json::parse(t ? *t : std::string(ausente), nullptr, false);
}

// A key that is a whole number and nothing else ("74", "-1").
std::optional<int> inteiroExato(const std::string &s) {
    int n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    // The end pointer must reach the end of the text: "74x" parses as 74 but stops at the x, so it
    // is refused. Empty text and numbers too large for int come back as an error in r.ec.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return n;
}

// Keeps the elements of a stored list that pass ok; reports whether any was dropped.
template <class Ok>
bool filtrarLista(Json &cfg, const char *chave, Ok ok) {
    // A copy, because cfg[chave] is replaced below. An absent or null entry counts as an empty
    // list, not as damage; with a text-only ok, [1, "a"] becomes ["a"] and the result is true.
    // Afterwards cfg[chave] is an array whatever was stored.
    const Json antes = cfg.contains(chave) ? cfg[chave] : Json();
    Json lista = Json::array();
    bool perdeu = !antes.is_null() && !antes.is_array();
    if (antes.is_array()) {
        for (const auto &e : antes) {
            if (ok(e))
                lista.push_back(e);
            else
                perdeu = true;
        }
    }
    cfg[chave] = std::move(lista);
    return perdeu;
}

}  // namespace

// ---- Configuration ----

Json Estado::cfgPadrao() {
    // These values serve twice: restaurarCfg lays the stored settings over them, and the cfg
    // getters fall back to them when a stored value has the wrong type.
    return Json{{"seamless", true},
                {"curvaVel", 1},
                {"pedalInvertido", false},
                {"programChange", true},
                {"androidBaixa", true},
                {"poly", 128},
                {"buffer", 256},
                {"bluetooth", false},
                {"bleConhecidos", Json::object()},
                {"mapa", Json::array()},
                {"cc7", "canal"},
                {"pickup", false},
                {"meioPedal", true},
                {"velSuave", 0},
                {"velForte", 0},
                {"velFixa", 100},
                {"clockIn", true},
                {"midiOut", true},
                {"midiOutDev", ""},
                {"favoritos", Json::array()},
                {"idioma", "auto"}};
}

namespace {
// Built once and kept for the life of the program, so the returned reference stays valid. A key
// without a default gives the shared null value.
const Json &padraoDe(std::string_view chave) {
    static const Json padroes = Estado::cfgPadrao();
    static const Json nulo;
    const auto it = padroes.find(std::string(chave));
    return it == padroes.end() ? nulo : *it;
}
}  // namespace

// A value of another type is ignored rather than converted: a stored "seamless" of 1 is not a
// boolean, so the default, true, is returned. A key with no boolean default gives false.
bool Estado::cfgBool(std::string_view chave) const {
    const auto it = cfg.find(std::string(chave));
    if (it != cfg.end() && it->is_boolean()) return it->get<bool>();
    const Json &p = padraoDe(chave);
    return p.is_boolean() && p.get<bool>();
}

double Estado::cfgNumero(std::string_view chave) const {
    const auto it = cfg.find(std::string(chave));
    if (it != cfg.end()) {
        if (auto n = numeroDe(*it)) return *n;
    }
    return numeroDe(padraoDe(chave)).value_or(0);
}

int Estado::cfgInt(std::string_view chave) const {
    const auto it = cfg.find(std::string(chave));
    if (it != cfg.end()) {
        if (auto n = inteiroDe(*it)) return *n;
    }
    return inteiroDe(padraoDe(chave)).value_or(0);
}

std::string Estado::cfgTexto(std::string_view chave) const {
    const auto it = cfg.find(std::string(chave));
    if (it != cfg.end() && it->is_string()) return it->get<std::string>();
    const Json &p = padraoDe(chave);
    return p.is_string() ? p.get<std::string>() : std::string();
}

// The limits apply on reading and leave cfg as it is: 8 gives 32, 9000 gives 4096, and 300 stays
// 300, with no rounding to a power of two.
int Estado::blocoAudio() const { return std::clamp(cfgInt("buffer"), 32, 4096); }

void Estado::salvarCfg() {
    gravarPref("cfg", texto(cfg));
    contadorCfg.incrementar();
}

// The language changes before salvarCfg raises contadorCfg, so code that reacts to the counter
// already finds the new one in force.
void Estado::definirIdioma(const std::string &codigo) {
    cfg["idioma"] = codigo;
    Idioma::definir(codigo);
    salvarCfg();
}

// ---- The store ----

void Estado::definirPreferencias(ArmazemPreferencias *prefs) { prefs_ = prefs; }

// Without a store the answer is the same as for a missing key, so restoring then ends in the
// defaults.
std::optional<std::string> Estado::lerPref(const std::string &chave) const {
    return prefs_ ? prefs_->ler(chave) : std::nullopt;
}

void Estado::gravarPref(const std::string &chave, const std::string &t) const {
    if (prefs_) prefs_->gravar(chave, t);
}

// The name depends on the key alone, so there is one backup entry per key.
void Estado::guardarDanificado(const std::string &chave, const std::string &t) const {
    gravarPref(chave + ".backup", t);
}

// ---- Saving ----

void Estado::_salvarPresets() {
    // Factory programs are rebuilt at each restore, so just their notes and MIDI OUT messages are
    // stored, by id, and solely for programs that have some. An empty setup is written as null to
    // keep the others in position: an empty first place and a filled second give [null, {...}].
    Json lista = Json::array(), extras = Json::object(), lugares = Json::array();
    for (const Preset &p : presets) {
        if (!p.fabrica) {
            lista.push_back(p.toJson());
        } else if (!p.notas.empty() || !p.midiOut.empty()) {
            const Json j = p.toJson();
            // toJson leaves out an empty "midiOut", and reading a missing key from a const Json is
            // undefined, hence the contains check.
            extras[p.id] = Json{{"notas", p.notas}, {"midiOut", j.contains("midiOut") ? j["midiOut"] : Json::array()}};
        }
    }
    for (const auto &s : setups) lugares.push_back(s ? s->toJson() : Json());
    gravarPref("presets", texto(lista));
    gravarPref("setlist", texto(Json(setlist)));
    gravarPref("setups", texto(lugares));
    gravarPref("extrasFabrica", texto(extras));
    contadorCfg.incrementar();
}

void Estado::_agendarSalvar() { timerSalvar_.start(); }

void Estado::salvarAgora() {
    // Stopped first, so that a save already scheduled does not write the same state again.
    timerSalvar_.stop();
    Json ultimo = Json::object();
    // restaurarUltimo tests for the presence of "v" to tell these records from the older ones, so
    // it must be written.
    ultimo["v"] = 2;
    ultimo["params"] = Json::object();
    for (const auto &[k, valor] : capturar()) ultimo["params"][k] = valor;
    for (std::size_t i = 0; i < slots_.size(); ++i) ultimo[nomesSlots[i]] = slot(i).valor().ref;
    ultimo["preset"] = presetAtual.valor();
    gravarPref("ultimo", texto(ultimo));
}

void Estado::encerrar() {
    // The hook is emptied before it runs, so a second call to encerrar does not repeat it. It runs
    // ahead of the timer check so that a save it schedules is still written, and the store is
    // synchronised last, after all the writes.
    if (antesDeEncerrar) std::exchange(antesDeEncerrar, {})();
    if (timerSalvar_.isActive()) salvarAgora();
    if (prefs_) prefs_->sincronizar();
}

// ---- Restoring ----
// Each block stands alone: a damaged one falls back to its defaults and the
// others still restore. Within a block a bad entry is skipped, not the whole
// list, and the stored text is kept under "<key>.backup" first.

void Estado::restaurarCfg() {
    const auto guardado = lerPref("cfg");
    const Json lido = decodificar(guardado, "{}");
    bool danificado = !lido.is_object();
    cfg = cfgPadrao();
    if (lido.is_object()) {
        // Whole values replace the defaults at the top level; nested objects are not merged. Keys
        // without a default are kept too, and go back to the store with the next salvarCfg.
        for (const auto &[k, valor] : lido.items()) cfg[k] = valor;
    }
    const auto ehTexto = [](const Json &e) { return e.is_string(); };
    danificado |= filtrarLista(cfg, "midiDesligados", ehTexto);
    danificado |= filtrarLista(cfg, "mapa", [](const Json &e) { return e.is_object(); });
    danificado |= filtrarLista(cfg, "favoritos", ehTexto);
    if (!cfg["bleConhecidos"].is_object()) {
        danificado = true;
        cfg["bleConhecidos"] = Json::object();
    }
    // Controller map of earlier versions: controller number -> target.
    if (cfg.contains("ccMap")) {
        const Json antigo = cfg["ccMap"];
        danificado |= !antigo.is_object();
        if (antigo.is_object()) {
            for (const auto &[k, alvo] : antigo.items()) {
                const auto cc = inteiroExato(k);
                if (!cc) continue;
                // A target that is not text is turned into its JSON text, so 7 becomes "7".
                const std::string alvoTexto = alvo.is_string() ? alvo.get<std::string>() : texto(alvo);
                bool existe = false;
                // Entries already in "mapa" win, including those just added by this loop: if 20
                // and 21 both point to the same target, the first one read is kept and the other
                // is dropped. The filter above left only objects here, so find is valid on each
                // element.
                for (const auto &e : cfg["mapa"]) {
                    const auto a = e.find("alvo");
                    existe |= a != e.end() && a->is_string() && a->get<std::string>() == alvoTexto;
                }
                if (!existe) cfg["mapa"].push_back(Json{{"alvo", alvoTexto}, {"cc", *cc}, {"ch", 0}});
            }
        }
        // Emptied once converted; otherwise a mapping the user removes later would come back at
        // the next restore.
        cfg["ccMap"] = Json::object();
    }
    if (danificado && guardado) guardarDanificado("cfg", *guardado);
}

void Estado::restaurarProgramas() {
    // The factory programs come first and the user's are appended, so the list must be complete
    // before the setlist below is checked against it.
    presets = presets::presetsDeFabrica();
    setlist.clear();
    const auto guardado = lerPref("presets");
    const Json lido = decodificar(guardado, "[]");
    bool danificado = !lido.is_array();
    if (lido.is_array()) {
        for (const auto &e : lido) {
            try {
                presets.push_back(Preset::fromJson(e));
            } catch (const std::exception &) {
                danificado = true;
            }
        }
    }
    if (danificado && guardado) guardarDanificado("presets", *guardado);

    const auto guardadaLista = lerPref("setlist");
    const Json ids = decodificar(guardadaLista, "[]");
    bool listaDanificada = !ids.is_array();
    if (ids.is_array()) {
        for (const auto &id : ids) {
            if (!id.is_string())
                listaDanificada = true;
            else if (preset(id.get<std::string>()))
                setlist.push_back(id.get<std::string>());
        }
    }
    if (listaDanificada && guardadaLista) guardarDanificado("setlist", *guardadaLista);
}

void Estado::restaurarExtras() {
    const auto guardado = lerPref("extrasFabrica");
    const Json lido = decodificar(guardado, "{}");
    bool danificado = !lido.is_object();
    if (lido.is_object()) {
        for (Preset &p : presets) {
            // The contains check also protects the lookup below, since operator[] on a const Json
            // needs the key to exist.
            if (!p.fabrica || !lido.contains(p.id)) continue;
            const Json &e = lido[p.id];
            try {
                if (!e.is_object()) throw std::invalid_argument("extras: não é um objeto");
                const auto notas = e.find("notas");
                if (notas != e.end() && !notas->is_string()) throw std::invalid_argument("notas: não é texto");
                const auto midi = e.find("midiOut");
                // Both fields are checked and decoded before either is assigned, so a bad message
                // list leaves the program's notes untouched as well.
                auto mensagens = midi == e.end() ? std::vector<MensagemMidi>() : presets::midiOutDeJson(*midi);
                p.notas = notas == e.end() ? std::string() : notas->get<std::string>();
                p.midiOut = std::move(mensagens);
            } catch (const std::exception &) {
                danificado = true;
            }
        }
    }
    if (danificado && guardado) guardarDanificado("extrasFabrica", *guardado);
}

void Estado::restaurarSetups() {
    for (auto &s : setups) s.reset();
    const auto guardado = lerPref("setups");
    const Json lido = decodificar(guardado, "[]");
    bool danificado = !lido.is_array();
    if (lido.is_array()) {
        // The index is the place of the setup, so a null or damaged entry leaves its own place
        // empty without shifting the next ones. The loop ends with the shorter of the two lists.
        for (std::size_t i = 0; i < setups.size() && i < lido.size(); ++i) {
            if (lido[i].is_null()) continue;
            try {
                setups[i] = Preset::fromJson(lido[i]);
            } catch (const std::exception &) {
                danificado = true;
            }
        }
    }
    if (danificado && guardado) guardarDanificado("setups", *guardado);
}

std::array<std::string, 5> Estado::restaurarUltimo() {
    std::array<std::string, 5> refs{"f:sal4", "f:strings", "", "", ""};
    const auto guardado = lerPref("ultimo");
    // Here an absent record reads as null, which tells a first start from damaged text: both take
    // the f01 values below, but just the damaged text is backed up.
    const Json lido = decodificar(guardado, "null");
    if (!lido.is_object()) {
        if (guardado && !lido.is_null()) guardarDanificado("ultimo", *guardado);
        if (const Preset *f01 = preset("f01")) {
            for (const auto &[k, valor] : f01->params) {
                // Global parameters keep their current value, as they are not taken from a
                // program.
                if (params().contem(k) && !ehGlobal(k)) set(k, valor, false);
            }
        }
        return refs;
    }
    bool danificado = false;
    MapaParams valores;
    if (const auto ps = lido.find("params"); ps != lido.end()) {
        danificado |= !ps->is_object();
        if (ps->is_object()) {
            for (const auto &[k, valor] : ps->items()) {
                if (const auto n = numeroDe(valor))
                    valores[k] = *n;
                else
                    danificado = true;
            }
        }
    }
    // Old parameter keys are migrated on the collected map before anything is applied, and keys
    // that params() does not know are then skipped.
    for (const auto &[k, valor] : presets::migrarTampa(valores)) {
        if (params().contem(k)) set(k, valor, false);
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const auto it = lido.find(nomesSlots[i]);
        // A slot missing from the record keeps its default reference, while an empty text is a
        // valid value and replaces it.
        if (it == lido.end()) continue;
        if (it->is_string())
            refs[i] = it->get<std::string>();
        else
            danificado = true;
    }
    // The id is accepted if the program exists, so restaurarProgramas must have run before.
    if (const auto id = lido.find("preset"); id != lido.end() && id->is_string() && preset(id->get<std::string>()))
        presetAtual = id->get<std::string>();
    // Records from before version 2 kept the resonance outside the program.
    if (!lido.contains("v")) {
        const Preset *atual = preset(presetAtual.valor());
        if (atual && atual->fabrica && atual->params.contains("piano.reson"))
            set("piano.reson", atual->params.at("piano.reson"), false);
    }
    if (danificado && guardado) guardarDanificado("ultimo", *guardado);
    return refs;
}

std::array<std::string, 5> Estado::restaurarSalvo() {
    // The order matters: restaurarProgramas rebuilds the list that restaurarExtras fills in and
    // where restaurarUltimo looks up programs. The slot references are returned to the caller, not
    // loaded here.
    restaurarCfg();
    const auto idioma = cfg.find("idioma");
    // get_ref gives the text held in cfg itself; a view of the temporary copy made by get would
    // dangle. A value that is not text is passed on as no choice.
    Idioma::definir(idioma != cfg.end() && idioma->is_string()
                        ? std::optional<std::string_view>(idioma->get_ref<const std::string &>())
                        : std::nullopt);
    restaurarProgramas();
    restaurarExtras();
    restaurarSetups();
    const auto refs = restaurarUltimo();
    contadorCfg.incrementar();
    _conferir();
    return refs;
}

}  // namespace nucleo
