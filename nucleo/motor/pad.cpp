/*
 * Holds a sustained three-note chord on an engine layer of its own. The settings live in the "pad"
 * map of the configuration and are read back, with defaults and limits applied, at each use;
 * setters write there first and then send the result to the engine. notasSoando_ records the notes
 * held, and note-offs are worked out from it rather than from the current settings. An instrument
 * may be held by instrumento_ (the loaded one), by noMotor_ (the one in the engine's slot) or by
 * both, and goes back to the library once neither holds it.
 */
#include "nucleo/motor/pad.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/biblioteca/biblioteca.h"

#include <orvalis_engine.h>

#include <algorithm>
#include <cmath>

namespace nucleo {

namespace {

constexpr int kNotaBase = 48;  // key C at octave 0
constexpr int kMaisAposFade = 100;

double umaCasa(double v) { return std::round(v * 10) / 10; }

bool contem(const std::vector<int> &notas, int n) { return std::find(notas.begin(), notas.end(), n) != notas.end(); }

}  // namespace

Pad &Pad::i() {
    static Pad pad(Estado::i(), Biblioteca::i());
    return pad;
}

Pad::Pad(Estado &estado, Biblioteca &biblioteca, Relogio &relogio)
    : estado_(estado), porta_(estado.porta()), bib_(biblioteca), relogio_(relogio) {
    // The destructor takes this registration back, so estado has to outlive the pad.
    estado_.definirPad(this);
}

Pad::~Pad() { estado_.definirPad(nullptr); }

// ---- Settings ----

const Json *Pad::valor(const char *chave) const {
    const Json &mapa = estado_.cfg.valor("pad");
    if (!mapa.is_object()) return nullptr;
    const auto it = mapa.find(chave);
    return it == mapa.end() ? nullptr : &*it;
}

void Pad::_guardar(const char *chave, Json v) {
    // The whole map is copied, changed and written back, which keeps the other keys; a value that
    // is not an object is replaced by a fresh map.
    Json m = estado_.cfg.valor("pad");
    if (!m.is_object()) m = Json::object();
    m[chave] = std::move(v);
    estado_.cfg.definirMapa("pad", std::move(m));
}

bool Pad::ligado() const {
    const Json *v = valor("on");
    return v && v->is_boolean() && v->get<bool>();
}

std::string Pad::voz() const {
    const Json *v = valor("voz");
    return v && v->is_string() && v->get<std::string>() == kVozNona ? kVozNona : kVozOitava;
}

int Pad::oitava() const {
    const Json *v = valor("oitava");
    return std::clamp(v ? inteiroDe(*v).value_or(0) : 0, -2, 1);
}

int Pad::tom() const {
    const Json *v = valor("tom");
    return std::clamp(v ? inteiroDe(*v).value_or(0) : 0, 0, 11);
}

std::string Pad::nomeTom() const { return kNomesTom[std::size_t(tom())]; }

double Pad::fade() const {
    const Json *v = valor("fade");
    return std::clamp(v ? numeroDe(*v).value_or(2.5) : 2.5, 0.3, 10.0);
}

double Pad::volume() const {
    const Json *v = valor("vol");
    return std::clamp(v ? numeroDe(*v).value_or(-6.0) : -6.0, -40.0, 6.0);
}

std::string Pad::ref() const {
    const Json *v = valor("ref");
    return v && v->is_string() ? v->get<std::string>() : "f:gm#0:89";
}

std::array<int, 3> Pad::notas() const {
    // Key 2 at octave -1 gives 48 + 2 - 12 = 38, so the chord is 38, 45 and 50, or 52 on top with
    // the ninth. The limits on key and octave keep the notes between 24 and 85.
    const int raiz = tom() + 12 * oitava() + kNotaBase;
    return {raiz, raiz + 7, raiz + (voz() == kVozNona ? 14 : 12)};
}

void Pad::_gravar(const char *chave, Json v) {
    _guardar(chave, std::move(v));
    contadorPad.incrementar();
}

// ---- Engine ----

void Pad::_tocar(const std::vector<int> &notas) {
    // Replaces the record without sending note-offs, so held notes must be dealt with first:
    // carregarTimbre() calls _soltar(), and ligar() comes here only with the list empty.
    for (int n : notas) porta_.notaOn(SE_LAYER_PAD, n, kVelocidade);
    notasSoando_ = notas;
}

void Pad::_soltar() {
    for (int n : notasSoando_) porta_.notaOff(SE_LAYER_PAD, n);
    notasSoando_.clear();
}

void Pad::porNoMotor(const std::shared_ptr<InstrumentoCarregado> &inst) {
    // If the engine does not take the instrument, noMotor_ stays as it was and the old one remains
    // held. Otherwise noMotor_ changes before largar(), which would else see the old one as still
    // in use.
    if (!porta_.slot(SE_PART_PAD, inst->handle)) return;
    const auto antigo = std::exchange(noMotor_, inst);
    largar(antigo);
}

void Pad::largar(const std::shared_ptr<InstrumentoCarregado> &inst) {
    if (inst && inst != instrumento_ && inst != noMotor_) bib_.descartar(inst);
}

std::uint64_t Pad::umaVez(int ms, std::function<void()> f) {
    const std::uint64_t marca = ++proximaMarca_;
    // A repeating timer made single-shot: the first firing removes its own entry. That happens
    // before f() runs, so f() may add or clear timers itself.
    timers_[marca] = relogio_.repetir(ms, [this, marca, f = std::move(f)] {
        // Dropped after the call: the timer may not outlive this one firing.
        const auto proprio = std::move(timers_[marca]);
        timers_.erase(marca);
        f();
    });
    return marca;
}

void Pad::cancelarSoltura() {
    timers_.erase(soltura_);
    soltura_ = 0;
}

// ---- Playing ----

void Pad::alternar() { ligado() ? desligar() : ligar(); }

void Pad::ligar() {
    _gravar("on", true);
    estado_.uso.evento("pad_ligado", {{"tom", std::to_string(tom())}, {"voz", voz()}});
    cancelarSoltura();
    porta_.param(SE_PARAM_PAD_FADE, fade());
    porta_.param(SE_PARAM_PAD_VOLUME, volume());
    // Switched on again while fading out: on from the level it has now.
    if (notasSoando_.empty()) porta_.param(SE_PARAM_PAD_RESET, 0);
    porta_.param(SE_PARAM_PAD_ON, 1);
    if (!notasSoando_.empty()) {
        // A key, octave or voice chosen during the fade-out was only stored, since _retocar() does
        // nothing while off; the held chord catches up here.
        _retocar();
    } else if (instrumento_) {
        const auto n = notas();
        _tocar({n.begin(), n.end()});
    } else if (!timbre.valor().carregando) {
        // While a load is already running none is started: carregarTimbre() plays the chord at its
        // end if the pad is on.
        carregarTimbre();
    }
}

void Pad::desligar() {
    _gravar("on", false);
    porta_.param(SE_PARAM_PAD_FADE, fade());
    porta_.param(SE_PARAM_PAD_ON, 0);
    // Switching off twice restarts the wait; the earlier timer would otherwise release the notes
    // before this fade is over.
    cancelarSoltura();
    if (notasSoando_.empty()) return;
    // The notes stay held while the engine fades: a fade of 2.5 s releases them after 2500 + 100 =
    // 2600 ms. Until then notasSoando_ is not empty, which is how ligar() recognises a fade in
    // progress.
    soltura_ = umaVez(int(std::lround(fade() * 1000)) + kMaisAposFade, [this] {
        soltura_ = 0;
        if (!ligado()) _soltar();
    });
}

void Pad::_retocar() {
    if (!ligado()) return;
    const auto n = notas();
    const std::vector<int> novas(n.begin(), n.end());
    if (novas == notasSoando_) return;
    std::vector<int> saindo;
    for (int s : notasSoando_)
        if (!contem(novas, s)) saindo.push_back(s);
    // Shared notes sound on untouched, new ones start now and old ones end kTrocaMs later, so the
    // chords overlap. From 48, 55, 60 to 55, 62, 67, note 55 stays, 62 and 67 start, 48 and 60
    // leave.
    for (int e : novas)
        if (!contem(notasSoando_, e)) porta_.notaOn(SE_LAYER_PAD, e, kVelocidade);
    notasSoando_ = novas;
    if (saindo.empty()) return;
    umaVez(kTrocaMs, [this, saindo] {
        // Checked again when the timer fires: a note that came back through another change in the
        // meantime must not be cut.
        for (int s : saindo)
            if (!contem(notasSoando_, s)) porta_.notaOff(SE_LAYER_PAD, s);
    });
}

void Pad::definirTom(int t) {
    _gravar("tom", std::clamp(t, 0, 11));
    _retocar();
}

void Pad::definirOitava(int o) {
    _gravar("oitava", std::clamp(o, -2, 1));
    _retocar();
}

void Pad::definirVoz(const std::string &v) {
    if (v != kVozOitava && v != kVozNona) return;
    _gravar("voz", v);
    _retocar();
}

void Pad::definirFade(double s) {
    if (!std::isfinite(s)) return;
    // Only rounded here; the limits apply when fade() reads it back, so 12.34 is stored as 12.3
    // and sent as 10.
    _gravar("fade", umaCasa(s));
    porta_.param(SE_PARAM_PAD_RELEASE, fade());
    porta_.param(SE_PARAM_PAD_FADE, fade());
}

void Pad::definirVolume(double db) {
    if (!std::isfinite(db)) return;
    _gravar("vol", umaCasa(db));
    porta_.param(SE_PARAM_PAD_VOLUME, volume());
}

Tarefa<void> Pad::definirTimbre(const std::string &r) {
    if (r.empty()) co_return;
    _gravar("ref", r);
    // carregarTimbre() takes the reference from the configuration, so it has to be stored first.
    const auto carga = carregarTimbre();
    co_await carga;
}

// ---- The timbre ----

Tarefa<void> Pad::carregarTimbre() {
    // Each call outdates the ones before it; a load that finds another number after its await
    // drops its result.
    const std::uint64_t g = ++geracao_;
    const std::string r = ref();
    if (!bib_.existe(r)) {
        const auto antigo = std::exchange(instrumento_, nullptr);
        largar(antigo);
        timbre = SlotInfo{
            r, idioma::t("INSTRUMENTO AUSENTE"), "", false, 0, idioma::preencher("não está mais na biblioteca")};
        co_return;
    }
    const std::string nome = bib_.nome(r);
    timbre = SlotInfo{r, nome, "", true, 0, std::nullopt};
    std::set<std::string> emUso = estado_._refsEmUso();
    emUso.insert(r);
    const std::weak_ptr<char> vida = vida_;
    // Taken before the await, after which the pad may be gone and bib_ can no longer be read.
    Biblioteca &bib = bib_;
    std::shared_ptr<InstrumentoCarregado> inst;
    try {
        const auto carga =
            bib.carregarAvulso(r, std::move(emUso), [this, vida, g, r, nome](double f, const std::string &t) {
                if (!vida.expired() && geracao_ == g) timbre = SlotInfo{r, nome, t, true, f, std::nullopt};
            });
        inst = co_await carga;
    } catch (...) {
        // vida comes first in the test: geracao_ is a member and may be read only while the pad
        // exists.
        if (vida.expired() || geracao_ != g) co_return;
        const auto antigo = std::exchange(instrumento_, nullptr);
        largar(antigo);
        timbre = SlotInfo{r, nome, "", false, 0, util::textoDoErro(std::current_exception())};
        co_return;
    }
    if (vida.expired() || geracao_ != g) {
        bib.descartar(inst);
        co_return;
    }
    // A drone holds its notes: samples without a loop get one.
    bib_.garantirLoop(inst);
    // instrumento_ changes before the slot does, or porNoMotor() would find the old instrument
    // still in use and keep it.
    const auto antigo = std::exchange(instrumento_, inst);
    porNoMotor(inst);
    largar(antigo);
    porta_.param(SE_PARAM_PAD_RELEASE, fade());
    porta_.param(SE_PARAM_PAD_POLYPHONY, estado_.cfg.numero("poly"));
    timbre = SlotInfo{
        r,     inst->nome, idioma::preencher("{0} ZONAS · {1}", {inst->regioes.size(), util::fmtBytes(inst->bytes)}),
        false, 0,          std::nullopt};
    if (!ligado()) co_return;
    // Notes held from before the load are released first, then the chord starts on the new timbre.
    _soltar();
    const auto n = notas();
    _tocar({n.begin(), n.end()});
}

Tarefa<void> Pad::restaurar() {
    // The pad comes back switched off, with only its timbre loaded. _guardar() leaves the counter
    // alone, so it is bumped once below.
    if (ligado()) _guardar("on", false);
    contadorPad.incrementar();
    const auto carga = carregarTimbre();
    co_await carga;
}

void Pad::sincronizar() {
    // Off, no chord may count as sounding.
    if (!porta_.ligado()) return;
    porta_.param(SE_PARAM_PAD_VOLUME, volume());
    porta_.param(SE_PARAM_PAD_RELEASE, fade());
    porta_.param(SE_PARAM_PAD_FADE, fade());
    porta_.param(SE_PARAM_PAD_POLYPHONY, estado_.cfg.numero("poly"));
    if (!instrumento_) return;
    porNoMotor(instrumento_);
    if (!ligado()) return;
    porta_.param(SE_PARAM_PAD_RESET, 0);
    porta_.param(SE_PARAM_PAD_ON, 1);
    const auto n = notas();
    _tocar({n.begin(), n.end()});
}

void Pad::parar() {
    // Drops the pending releases of old chords along with the fade-out timer; the record is
    // emptied too, without note-offs.
    timers_.clear();
    soltura_ = 0;
    notasSoando_.clear();
    porta_.param(SE_PARAM_PAD_RESET, 0);
    porta_.param(SE_PARAM_PAD_ON, 0);
    if (!ligado()) return;
    _gravar("on", false);
}

void Pad::reatacar() {
    if (!ligado()) {
        // Its fade-out was cut short: nothing is left to release.
        cancelarSoltura();
        notasSoando_.clear();
        return;
    }
    // Repeats the recorded notes rather than notas(), so notasSoando_ still matches what was sent.
    for (int n : notasSoando_) porta_.notaOn(SE_LAYER_PAD, n, kVelocidade);
}

}  // namespace nucleo
