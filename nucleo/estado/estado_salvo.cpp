// Estado: configuration and the saved state in the preferences store.
#include "nucleo/estado/estado.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/servicos/preferencias.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace nucleo {

namespace {

constexpr const char *nomesSlots[] = {"piano", "sample", "camadaA", "camadaB", "orgao"};

// Stored text may hold anything, even invalid UTF-8 in a name: never fail a save on it.
std::string texto(const Json &j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json decodificar(const std::optional<std::string> &t, const char *ausente) {
    return Json::parse(t ? *t : std::string(ausente), nullptr, false);
}

// Every key the app keeps in the store: the state's, the library's
// instrument edits (and their damaged copy) and usage analytics' settings.
bool chaveConhecida(std::string_view chave) {
    static constexpr std::string_view doApp[] = {"cfg",           "presets", "setlist", "setups",
                                                 "extrasFabrica", "ultimo",  "edicoes", "edicoes.corrompido"};
    return std::find(std::begin(doApp), std::end(doApp), chave) != std::end(doApp) || chave.starts_with("medicao/");
}

// "<key>.backup" or "<key>.backup.<n>", as guardarDanificado names them.
bool ehCopia(std::string_view chave) {
    const std::size_t ponto = chave.rfind(".backup");
    if (ponto == std::string_view::npos) return false;
    const std::string_view resto = chave.substr(ponto + 7);
    return resto.empty() || (resto.size() > 1 && resto[0] == '.' &&
                             std::all_of(resto.begin() + 1, resto.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// The stored list of programs from the texts of each: the same text as the
// list dumped whole.
std::string juntarLista(const std::vector<std::shared_ptr<const std::string>> &partes) {
    std::size_t tamanho = 2 + partes.size();
    for (const auto &p : partes) tamanho += p->size();
    std::string r;
    r.reserve(tamanho);
    r += '[';
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i) r += ',';
        r += *partes[i];
    }
    r += ']';
    return r;
}

}  // namespace

// ---- Configuration ----

int Estado::blocoAudio() const {
    const ChaveCfg &buffer = Configuracao::chave("buffer");
    return std::clamp(cfg.inteiro("buffer"), int(buffer.minimo), int(buffer.maximo));
}

void Estado::salvarCfg() {
    gravarPref("cfg", texto(cfg.guardado()));
    contadorCfg.incrementar();
}

void Estado::definirIdioma(const std::string &codigo) { cfg.definirTexto("idioma", codigo); }

// ---- The store ----

void Estado::definirPreferencias(ArmazemPreferencias *prefs) {
    prefs_ = prefs;
    if (prefs_) prefs_->aoGravar([this](const ResultadoGravacao &r) { _aoGravar(r); });
}

void Estado::_aoGravar(const ResultadoGravacao &r) {
    erroAoGravar = r.erro;
    if (r.erro) falhasAoGravar.incrementar();
}

std::string Estado::ondeSalvo() const { return prefs_ ? prefs_->onde() : std::string(); }

std::optional<std::string> Estado::lerPref(const std::string &chave) const {
    return prefs_ ? prefs_->ler(chave) : std::nullopt;
}

void Estado::gravarPref(const std::string &chave, const std::string &t) const {
    if (prefs_) prefs_->gravar(chave, t);
}

// Every damaged text is kept: the next damaged start must not overwrite the
// copy of this one. The same text read again is not copied twice.
void Estado::guardarDanificado(const std::string &chave, const std::string &t) {
    std::string copia = chave + ".backup";
    for (int n = 2;; ++n) {
        const auto antes = lerPref(copia);
        if (!antes) {
            gravarPref(copia, t);
            break;
        }
        if (*antes == t) break;
        copia = chave + ".backup." + std::to_string(n);
    }
    copiasDanificadas.push_back(copia);
}

// ---- Saving ----

void Estado::_salvarPresets() {
    // Only programs that changed since the last save are made into text here;
    // the lists are put together by the store's worker.
    if (versaoDosTextos_ == presets.versao())
        _atualizarTextos();
    else
        _refazerTextos();
    programasMudados_.clear();
    Json extras = Json::object(), lugares = Json::array();
    for (const std::size_t i : lugaresFabrica_) {
        const Preset &p = std::as_const(presets)[i];
        if (p.notas.empty() && p.midiOut.empty()) continue;
        const Json j = p.toJson();
        extras[p.id] = Json{{"notas", p.notas}, {"midiOut", j.contains("midiOut") ? j["midiOut"] : Json::array()}};
    }
    for (const auto &s : setups) lugares.push_back(s ? s->toJson() : Json());
    // One hand-over: a program saved into the setlist never reaches the disk without it.
    if (prefs_)
        prefs_->gravarJuntos(
            {{"presets", [textos = textosEmOrdem_] { return juntarLista(*textos); }},
             {"setlist", [ids = setlistGuardada_.value_or(setlist.lista())] { return texto(Json(ids)); }},
             {"setups", texto(lugares)},
             {"extrasFabrica", texto(extras)}});
    contadorCfg.incrementar();
}

void Estado::_refazerTextos() {
    const std::uint64_t vez = ++vezDosTextos_;
    auto textos = std::make_shared<TextosEmOrdem>();
    lugaresFabrica_.clear();
    bool repetido = false;
    const auto &lista = std::as_const(presets);
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Preset &p = lista[i];
        if (p.fabrica) {
            lugaresFabrica_.push_back(i);
            continue;
        }
        auto [it, novo] = textosProgramas_.try_emplace(p.id);
        TextoPrograma &t = it->second;
        repetido |= !novo && t.vez == vez;
        if (novo || !(t.programa == p)) {
            t.programa = p;
            t.texto = std::make_shared<const std::string>(texto(p.toJson()));
        }
        t.vez = vez;
        t.lugar = textos->size();
        textos->push_back(t.texto);
    }
    std::erase_if(textosProgramas_, [vez](const auto &par) { return par.second.vez != vez; });
    textosEmOrdem_ = std::move(textos);
    // Two programs under one id share one record: then every save looks at all of them.
    versaoDosTextos_ = repetido ? std::nullopt : std::optional(presets.versao());
}

void Estado::_atualizarTextos() {
    if (programasMudados_.empty()) return;
    // The worker may still hold the last list: it keeps it, this one changes.
    if (textosEmOrdem_.use_count() > 1) textosEmOrdem_ = std::make_shared<TextosEmOrdem>(*textosEmOrdem_);
    for (const std::string &id : programasMudados_) {
        const auto registro = textosProgramas_.find(id);
        const auto i = indice().indice(id);
        if (registro == textosProgramas_.end() || !i) continue;  // a setup or a factory program
        const Preset &p = std::as_const(presets)[*i];
        TextoPrograma &t = registro->second;
        if (t.programa == p) continue;
        t.programa = p;
        t.texto = std::make_shared<const std::string>(texto(p.toJson()));
        (*textosEmOrdem_)[t.lugar] = t.texto;
    }
}

// One timer per calm spell, not one per change: a controller turned on the
// keyboard changes values at the rate MIDI comes in.
void Estado::_agendarSalvar() {
    mudouUs_ = relogio_.cronometroUs();
    if (!timerSalvar_) salvarDepois(atrasoSalvar);
}

void Estado::salvarDepois(std::chrono::milliseconds espera) {
    timerSalvar_ = relogio_.depois(int(espera.count()), [this] {
        const std::chrono::microseconds calma(relogio_.cronometroUs() - mudouUs_);
        if (calma < atrasoSalvar)
            return salvarDepois(std::chrono::ceil<std::chrono::milliseconds>(atrasoSalvar - calma));
        salvarAgora();
    });
}

void Estado::salvarAgora() {
    timerSalvar_.reset();
    Json ultimo = Json::object();
    ultimo["v"] = 2;
    ultimo["params"] = Json::object();
    for (const auto &[k, valor] : capturar()) ultimo["params"][k] = valor;
    for (std::size_t i = 0; i < slots_.size(); ++i) ultimo[nomesSlots[i]] = slot(i).valor().ref;
    ultimo["preset"] = presetAtual.valor();
    gravarPref("ultimo", texto(ultimo));
}

void Estado::encerrar() {
    if (antesDeEncerrar) std::exchange(antesDeEncerrar, {})();
    if (timerSalvar_) salvarAgora();
    if (prefs_) prefs_->sincronizar();
}

// ---- Restoring ----
// Each block stands alone: a damaged one falls back to its defaults and the
// others still restore. Within a block a bad entry is skipped, not the whole
// list, and the stored text is kept under "<key>.backup" first.

// One damaged byte in a group's header or a key's name hides what is under
// it: the store then reads as a first run while the player's programs sit in
// it under a name nothing reads. A store without programs that holds names
// the app does not know is kept whole (every key and text but the earlier copies).
void Estado::conferirNomes() {
    if (!prefs_ || lerPref("presets")) return;
    Json tudo = Json::object();
    bool estranho = false;
    for (const std::string &chave : prefs_->chaves()) {
        const auto t = lerPref(chave);
        if (ehCopia(chave) || !t || t->empty()) continue;
        tudo[chave] = *t;
        estranho |= !chaveConhecida(chave);
    }
    if (estranho) guardarDanificado("arquivo", texto(tudo));
}

void Estado::restaurarCfg() {
    const auto guardado = lerPref("cfg");
    const bool danificado = cfg.restaurar(decodificar(guardado, "{}"));
    if (danificado && guardado) guardarDanificado("cfg", *guardado);
}

void Estado::restaurarProgramas() {
    std::vector<Preset> lista = presets::presetsDeFabrica();
    setlistGuardada_.reset();
    const auto guardado = lerPref("presets");
    const Json lido = decodificar(guardado, "[]");
    bool danificado = !lido.is_array();
    // A user program whose id another already has (a factory program
    // included) or that reads as a setup's could never be reached: it gets a
    // fresh id, and each setlist entry of the old id stands for it as well.
    std::unordered_set<std::string> usados;
    for (const Preset &p : lista) usados.insert(p.id);
    std::unordered_map<std::string, std::vector<std::string>> renovados;
    if (lido.is_array()) {
        for (const auto &e : lido) {
            try {
                bool completo = true;
                Preset p = Preset::fromJson(e, &completo);
                danificado |= !completo;
                if (indiceSetup(p.id) || usados.count(p.id)) {
                    std::string novo;
                    do novo = "u" + util::novoId();
                    while (usados.count(novo));
                    renovados[p.id].push_back(novo);
                    p.id = std::move(novo);
                }
                usados.insert(p.id);
                lista.push_back(std::move(p));
            } catch (const std::exception &) {
                danificado = true;
            }
        }
    }
    presets = std::move(lista);
    if (danificado && guardado) guardarDanificado("presets", *guardado);

    const auto guardadaLista = lerPref("setlist");
    const Json ids = decodificar(guardadaLista, "[]");
    bool listaDanificada = !ids.is_array();
    std::vector<std::string> guardada, resolvida;
    if (ids.is_array()) {
        for (const auto &id : ids) {
            if (!id.is_string()) {
                listaDanificada = true;
                continue;
            }
            const std::string &texto = id.get_ref<const std::string &>();
            const auto r = renovados.find(texto);
            const bool existe = indice().indice(texto).has_value();
            if (existe || r == renovados.end()) guardada.push_back(texto);
            if (existe) resolvida.push_back(texto);
            if (r == renovados.end()) continue;
            guardada.insert(guardada.end(), r->second.begin(), r->second.end());
            resolvida.insert(resolvida.end(), r->second.begin(), r->second.end());
        }
    }
    setlist = std::move(resolvida);
    // Programs that could not be read may come back (a mended store): until
    // then, or until the player changes the setlist, it is stored as it was.
    if (danificado && guardada != setlist.lista()) setlistGuardada_ = std::move(guardada);
    programasRenovados_ = !renovados.empty();
    if (listaDanificada && guardadaLista) guardarDanificado("setlist", *guardadaLista);
}

void Estado::restaurarExtras() {
    const auto guardado = lerPref("extrasFabrica");
    const Json lido = decodificar(guardado, "{}");
    bool danificado = !lido.is_object();
    if (lido.is_object()) {
        for (Preset &p : presets) {
            if (!p.fabrica || !lido.contains(p.id)) continue;
            const Json &e = lido[p.id];
            try {
                if (!e.is_object()) throw std::invalid_argument(idioma::t("{0}: não é um objeto", {"extras"}));
                bool completo = true;
                const auto midi = e.find("midiOut");
                auto mensagens =
                    midi == e.end() ? std::vector<MensagemMidi>() : presets::midiOutDeJson(*midi, &completo);
                p.notas = presets::textoOpcional(e, "notas", "", &completo);
                p.midiOut = std::move(mensagens);
                danificado |= !completo;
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
        for (std::size_t i = 0; i < setups.size() && i < lido.size(); ++i) {
            if (lido[i].is_null()) continue;
            try {
                bool completo = true;
                setups[i] = Preset::fromJson(lido[i], &completo);
                danificado |= !completo;
                setups[i]->id = idSetup(int(i));  // a setup is its place
            } catch (const std::exception &) {
                danificado = true;
            }
        }
    }
    if (danificado && guardado) guardarDanificado("setups", *guardado);
}

RefsDosSlots Estado::restaurarUltimo() {
    RefsDosSlots refs{"f:sal4", "f:strings", "", "", ""};
    const auto guardado = lerPref("ultimo");
    const Json lido = decodificar(guardado, "null");
    if (!lido.is_object()) {
        if (guardado && !lido.is_null()) guardarDanificado("ultimo", *guardado);
        if (const Preset *f01 = preset("f01")) {
            for (const auto &[k, valor] : f01->params) {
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
    for (const auto &[k, valor] : presets::migrarTampa(valores)) {
        if (params().contem(k)) set(k, valor, false);
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const auto it = lido.find(nomesSlots[i]);
        if (it == lido.end()) continue;
        if (it->is_string())
            refs[i] = it->get<std::string>();
        else
            danificado = true;
    }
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

RefsDosSlots Estado::restaurarSalvo() {
    copiasDanificadas.clear();
    conferirNomes();
    restaurarCfg();
    const Json &idioma = cfg.valor("idioma");
    Idioma::definir(idioma.is_string() ? std::optional<std::string_view>(idioma.get_ref<const std::string &>())
                                       : std::nullopt);
    restaurarProgramas();
    restaurarExtras();
    restaurarSetups();
    const auto refs = restaurarUltimo();
    // Fresh ids must stay the same at the next start.
    if (std::exchange(programasRenovados_, false)) _salvarPresets();
    contadorCfg.incrementar();
    _conferir();
    return refs;
}

}  // namespace nucleo
