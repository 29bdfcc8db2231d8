// Estado: parameters and their application to the engine.
#include "nucleo/estado/estado.h"

#include "nucleo/biblioteca/biblioteca.h"

#include <orvalis_engine.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace nucleo {

namespace {

// capturar(true) leaves these keys out and _conferir ignores them, so changing one neither enters
// a program nor marks it as edited. The lid cut-offs belong here because they are kept with the
// piano instrument instead.
constexpr std::string_view globais[] = {"master.volume", "eq.on",         "eq.low",       "eq.lmid",
                                        "eq.lmidf",      "eq.hmid",       "eq.hmidf",     "eq.high",
                                        "piano.lidcut0", "piano.lidcut1", "piano.lidcut2"};
constexpr std::string_view tampas[] = {"piano.lidcut0", "piano.lidcut1", "piano.lidcut2"};
constexpr std::string_view camadasLigadas[] = {"piano.on", "organ.on", "synth.on", "sample.on"};
// One polyphony setting for every sampler part.
constexpr int idsPolifonia[] = {SE_PARAM_PIANO + SE_PART_POLYPHONY, SE_PARAM_SAMPLE + SE_PART_POLYPHONY,
                                SE_PARAM_SYNTH_LAYERS_POLYPHONY, SE_PARAM_SYNTH_POLYPHONY, SE_PARAM_ORGAN_POLYPHONY};

template <std::size_t N>
bool entre(std::string_view chave, const std::string_view (&lista)[N]) {
    return std::find(std::begin(lista), std::end(lista), chave) != std::end(lista);
}

bool ehPedalSuave(std::string_view chave) { return chave == "piano.soft" || chave == "sample.soft"; }

// Every parameter at its default, in table order.
std::deque<Observavel<double>> valoresPadrao() {
    // A deque grows at its end without moving the elements it holds, so each Observavel stays
    // where it was built. n and v rely on position i holding the i-th parameter of params().
    std::deque<Observavel<double>> r;
    for (const Param &p : params()) r.emplace_back(p.padrao);
    return r;
}

}  // namespace

Estado &Estado::i() {
    static Estado estado;
    return estado;
}

// The values are there before the interpreter, which copies its routing from them.
Estado::Estado(Relogio &relogio)
    : valores_(valoresPadrao()), relogio_(relogio), midi_(paraMidi_, cfg, porta_, relogio) {
    // comandos_ is declared before midi_, so it is still alive whenever the interpreter is, its
    // destruction included.
    midi_.definirComandos(&comandos_);
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &vida_, [this] { encerrar(); });
}

bool Estado::ehGlobal(std::string_view chave) { return entre(chave, globais); }

Observavel<double> &Estado::n(std::string_view chave) { return valores_[params().indiceDe(chave)]; }

double Estado::v(std::string_view chave) const { return valores_[params().indiceDe(chave)].valor(); }

double Estado::norm(std::string_view chave) const { return params().at(chave).norm(v(chave)); }

void Estado::set(std::string_view chave, double valor, bool salvar) {
    const Param &p = params().at(chave);
    if (std::isnan(valor)) return;
    valor = p.ajustarPasso(p.limitar(valor));
    // Keeps split.1 below split.2: with split.2 at 60, setting split.1 to 72 gives 59. Compared
    // after limiting and stepping, so the guard sees the value that would be stored.
    if (chave == "split.1" && valor >= v("split.2")) valor = v("split.2") - 1;
    if (chave == "split.2" && valor <= v("split.1")) valor = v("split.1") + 1;
    auto &h = n(chave);
    // A value that ends up equal sends and saves nothing, which is why sincronizar calls
    // _paraNucleo itself rather than set.
    if (valor == h.valor()) return;
    // Stored before _paraNucleo, because _afinar and _aplicarRoda read the parameters back through
    // v.
    h.definir(valor);
    _paraNucleo(p, valor);
    if (salvar) _agendarSalvar();
    // While aplicandoTampa is up the value has just come from the instrument's edits or the
    // default, and must not be written back.
    if (!aplicandoTampa && entre(chave, tampas)) _gravarNoTimbre(chave, valor);
    if (!aplicando) _conferir();
}

void Estado::setNorm(std::string_view chave, double x) { set(chave, params().at(chave).deNorm(x)); }

void Estado::restaurar(std::string_view chave) { set(chave, params().at(chave).padrao); }

void Estado::alternar(std::string_view chave) { set(chave, on(chave) ? 0 : 1); }

void Estado::_paraNucleo(const Param &p, double valor) {
    if (p.motor < 0) {
        if (p.chave == "master.tune" || p.chave.ends_with(".bend"))
            _afinar();
        else if (p.chave.starts_with("wheel."))
            _aplicarRoda();
        return;
    }
    // Seamless switching: a layer switched off lets its sounding notes ring out.
    const int id = seamlessAtivo && entre(p.chave, camadasLigadas) ? p.motor - SE_STRIP_ON + SE_STRIP_ON_TAIL : p.motor;
    // The line above keeps the strip's own base and swaps SE_STRIP_ON for SE_STRIP_ON_TAIL, so the
    // same strip is addressed.
    porta_.param(id, p.paraMotor(valor));
}

void Estado::_aplicarRoda() {
    const int mascara = (on("wheel.cutoff") ? SE_WHEEL_CUTOFF : 0) | (on("wheel.reverb") ? SE_WHEEL_REVERB : 0) |
                        (on("wheel.vibrato") ? SE_WHEEL_VIBRATO : 0);
    // Sent with the wheel's present position, so a toggle acts without the wheel being moved.
    porta_.roda(mascara, midi_.rodaAtual);
}

void Estado::_afinar() {
    // A tuning of 440 gives 0 cents, and 442 gives about 7.85.
    const double cents = 1200 * std::log2(v("master.tune") / 440);
    constexpr std::string_view curvas[] = {"piano.bend", "organ.bend", "synth.bend", "sample.bend"};
    // Each layer number indexes curvas, so the SE_LAYER constants must start at 0 in the order
    // piano, organ, synth, sample. With bendAtual at 0.5 and a range of 2, the bend adds 0.5 * 2 *
    // 100 = 100 cents.
    for (int camada = SE_LAYER_PIANO; camada <= SE_LAYER_SAMPLE; ++camada)
        porta_.afinacao(camada, midi_.bendAtual * v(curvas[camada]) * 100 + cents);
    porta_.afinacao(SE_LAYER_PAD, cents);  // the pad follows the tuning, not the bend
}

int Estado::zona(int nota) const { return midi_.rota().zona(nota); }

void Estado::panico() {
    uso.evento("panico", Json::object());
    midi_.silenciar();
    if (pad_) pad_->parar();
}

void Estado::silenciar() {
    midi_.silenciar();
    // The engine's panic released the pad's notes too.
    if (pad_) pad_->reatacar();
}

void Estado::enviarMidi(const std::vector<std::uint8_t> &bytes) const {
    if (saidaMidi_) saidaMidi_->enviar(bytes);
}

void Estado::sincronizar() {
    // Parameters without an engine id are skipped here; the tuning and wheel calls at the end
    // cover theirs once, instead of once for each key.
    for (const Param &p : params()) {
        if (p.motor >= 0) _paraNucleo(p, v(p.chave));
    }
    const double poly = cfg.numero("poly");
    for (int id : idsPolifonia) porta_.param(id, poly);
    _afinar();
    _aplicarRoda();
}

MapaParams Estado::capturar(bool programa) const {
    MapaParams r;
    for (const Param &p : params()) {
        const double valor = v(p.chave);
        if (valor != p.padrao && !(programa && ehGlobal(p.chave))) r[p.chave] = valor;
    }
    return r;
}

const Preset *Estado::preset(std::string_view id) const {
    if (const auto i = indice().indice(id)) return &presets[*i];
    // Setups are found by their place.
    if (const auto lugar = indiceSetup(id); lugar && setups[std::size_t(*lugar)]) return &*setups[std::size_t(*lugar)];
    return nullptr;
}

void Estado::_conferir() {
    const Preset *p = preset(presetAtual.valor());
    const auto diferente = [&] {
        if (!p) return true;
        const auto refs = p->refs();
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slot(i).valor().ref != refs[i]) return true;
        }
        for (const Param &par : params()) {
            // A running MIDI clock may move the tempo, so that alone must not mark the program as
            // edited.
            if (ehGlobal(par.chave) || ehPedalSuave(par.chave) || (midi_.relogioAtivo() && par.chave == "master.tempo"))
                continue;
            const auto guardado = p->params.find(par.chave);
            const double alvo = guardado == p->params.end() ? par.padrao : guardado->second;
            if (std::fabs(v(par.chave) - alvo) > 1e-6) return true;
        }
        return false;
    };
    editado = diferente();
}

void Estado::aplicarTampaDoTimbre(const std::string &ref) {
    Json inst = Json::object();
    if (!ref.empty()) {
        const Json e = edicoesDe(ref);
        if (e.is_object() && e.contains("inst") && e["inst"].is_object()) inst = e["inst"];
    }
    // Stops set from writing these values back through _gravarNoTimbre. The catch below lowers the
    // flag again: left up, later lid changes would no longer reach the instrument's edits.
    aplicandoTampa = true;
    try {
        for (std::string_view chave : tampas) {
            const auto it = inst.find(std::string(chave));
            const auto guardado = it == inst.end() ? std::nullopt : numeroDe(*it);
            set(chave, guardado.value_or(params().at(chave).padrao), false);
        }
    } catch (...) {
        aplicandoTampa = false;
        throw;
    }
    aplicandoTampa = false;
}

Json Estado::edicoesDe(const std::string &ref) const {
    return biblioteca_ ? biblioteca_->edicoes(ref) : Json::object();
}

void Estado::_gravarNoTimbre(std::string_view chave, double valor) {
    const std::string ref = slot(slotPiano).valor().ref;
    if (ref.empty() || !biblioteca_) return;
    // The whole set of edits is read, one key changed and all of it written back, so the
    // instrument's other edits survive.
    Json e = edicoesDe(ref);
    if (!e.is_object()) e = Json::object();
    if (!e.contains("inst") || !e["inst"].is_object()) e["inst"] = Json::object();
    const std::string k(chave);
    // A value at its default is removed rather than stored, and aplicarTampaDoTimbre puts the
    // default back when it finds no entry.
    if (std::fabs(valor - params().at(chave).padrao) >= 1e-6)
        e["inst"][k] = valor;
    else
        e["inst"].erase(k);
    biblioteca_->salvarEdicoes(ref, e);
}

}  // namespace nucleo
