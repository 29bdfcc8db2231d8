// MIDI input: message decoding, note routing over the layers and zones,
// velocity and its calibration; controllers, pedals, the controller map with
// MIDI learn, program change, the external clock and panic.
#include "nucleo/midi/interprete_midi.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/configuracao.h"
#include "nucleo/estado/params.h"
#include "nucleo/midi/protocolo_midi.h"
#include "nucleo/motor/porta_motor.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace nucleo {

using namespace protocolo_midi;

namespace {

constexpr const char *nomesCamadas[] = {"piano", "organ", "synth", "sample"};  // by Camada
static_assert(std::size(nomesCamadas) == kCamadasComCanal);
constexpr const char *zonas[] = {"zlo", "zmid", "zhi"};
constexpr const char *chavesDaCurva[] = {"curvaVel", "velFixa", "velSuave", "velForte"};
constexpr std::size_t linhasMaximas = 60;
constexpr int amostrasCalibracao = 6;
constexpr int velocidadeLeve = 16;  // what a calibrated lightest touch sends

std::string chaveDe(const char *camada, const char *sufixo) { return std::string(camada) + "." + sufixo; }

// Pads with spaces on the right, so the text itself sits left. Longer text is returned uncut, as
// in aEsquerda.
std::string aDireita(std::string s, std::size_t largura) {
    if (s.size() < largura) s.append(largura - s.size(), ' ');
    return s;
}

std::string aEsquerda(int v, std::size_t largura) {
    std::string s = std::to_string(v);
    if (s.size() < largura) s.insert(0, largura - s.size(), ' ');
    return s;
}

// These three are kept out of MIDI learn, the controller map and ultimoCC, so a pedal resting
// underfoot cannot be learned by accident.
bool ehPedal(int cc) { return cc == kCcSustain || cc == kCcSostenuto || cc == kCcSurdina; }

bool ligado(int valor) { return valor >= kLigadoDesde; }

int inteiro(double v) { return static_cast<int>(std::round(v)); }

bool dentro(int v, int min, int max) { return v >= min && v <= max; }

// A missing or non-string target reads as empty, so a damaged map entry is passed over instead of
// throwing.
std::string alvoDe(const Json &entrada) {
    const auto it = entrada.find("alvo");
    return it != entrada.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int inteiroOu(const Json &entrada, const char *chave, int padrao) {
    const auto it = entrada.find(chave);
    return it == entrada.end() ? padrao : inteiroDe(*it).value_or(padrao);
}

// Rebuilds the array without any entry for this target, duplicates included. Entries are moved
// out, so the old array must not be read until it is replaced at the end.
void tirarDoMapa(Json &mapa, const std::string &alvo) {
    Json resto = Json::array();
    for (auto &e : mapa)
        if (alvoDe(e) != alvo) resto.push_back(std::move(e));
    mapa = std::move(resto);
}

// A field of the routing and the parameter it copies.
struct CampoDaRota {
    std::string chave;
    std::function<void(RotaMidi &, double)> definir;
};

// Built once and kept for the life of the program. The observers set up in _acompanhar hold
// references to its elements, so the vector must not be changed or rebuilt afterwards.
const std::vector<CampoDaRota> &camposDaRota() {
    static const std::vector<CampoDaRota> todos = [] {
        std::vector<CampoDaRota> r{
            {"split.1", [](RotaMidi &rota, double v) { rota.split1 = v; }},
            {"split.2", [](RotaMidi &rota, double v) { rota.split2 = v; }},
            {"master.transpose", [](RotaMidi &rota, double v) { rota.transposicao = inteiro(v); }},
            {"master.octave", [](RotaMidi &rota, double v) { rota.oitava = inteiro(v); }},
        };
        for (std::size_t l = 0; l < std::size(nomesCamadas); ++l) {
            const char *nome = nomesCamadas[l];
            // The lambdas capture the index by value, since the loop variable is gone when they
            // run. Parameters are doubles, so a switch counts as on above 0.5.
            r.push_back({chaveDe(nome, "on"), [l](RotaMidi &rota, double v) { rota.camadas[l].ligada = v > 0.5; }});
            for (std::size_t z = 0; z < std::size(zonas); ++z)
                r.push_back({chaveDe(nome, zonas[z]),
                             [l, z](RotaMidi &rota, double v) { rota.camadas[l].zonas[z] = v > 0.5; }});
            r.push_back({chaveDe(nome, "ch"), [l](RotaMidi &rota, double v) { rota.camadas[l].canal = inteiro(v); }});
            r.push_back({chaveDe(nome, "oct"), [l](RotaMidi &rota, double v) { rota.camadas[l].oitava = inteiro(v); }});
        }
        return r;
    }();
    return todos;
}

}  // namespace

InterpreteMidi::InterpreteMidi(AcoesMidi &acoes, Configuracao &cfg, PortaMotor &porta, Relogio &relogio)
    : acoes_(acoes), cfg_(cfg), porta_(porta), relogio_(relogio) {
    _acompanhar();
}

// Keeps rota_ and curva_ as ready copies of parameters and settings, so that playing a note needs
// no lookup by text key.
void InterpreteMidi::_acompanhar() {
    for (const CampoDaRota &campo : camposDaRota()) {
        const Observavel<double> &p = acoes_.parametro(campo.chave);
        const auto copiar = [this, &p, &campo] { campo.definir(rota_, p.valor()); };
        p.observar(&vivo_, copiar);
        // The observer reports later changes; this first call fills in the present value.
        copiar();
    }
    for (const char *chave : chavesDaCurva) cfg_.mudou(chave).observar(&vivo_, [this] { _lerCurva(); });
    _lerCurva();
}

// The order of the values must match the fields of curva_: type, fixed velocity, soft limit,
// strong limit. A change in one setting reads all four again.
void InterpreteMidi::_lerCurva() {
    curva_ = {cfg_.inteiro("curvaVel"), cfg_.inteiro("velFixa"), cfg_.numero("velSuave"), cfg_.numero("velForte")};
}

// ---- Notes ----

void InterpreteMidi::mensagem(const std::vector<std::uint8_t> &bytes) {
    if (bytes.empty()) return;
    const int s = bytes[0];
    // Real-time bytes stand alone and may arrive at any moment. They leave here before the input
    // counter, so a running clock does not count as incoming playing.
    if (s >= kTempoReal) {
        if (s == kRelogio) tickRelogio();
        return;
    }
    // Only whole messages whose data bytes are data bytes.
    const auto dados = [&](std::size_t n) {
        if (bytes.size() <= n) return false;
        for (std::size_t i = 1; i <= n; ++i)
            if (bytes[i] & kStatus) return false;
        return true;
    };
    const int ch = s & kCanal;
    switch (s & kTipo) {
    case kNotaLigada:
        // In MIDI a note-on with velocity 0 means note-off, and many keyboards release keys that
        // way.
        if (dados(2)) bytes[2] > 0 ? noteOn(ch, bytes[1], bytes[2]) : noteOff(ch, bytes[1]);
        break;
    case kNotaDesligada:
        if (dados(2)) noteOff(ch, bytes[1]);
        break;
    case kControle:
        if (dados(2)) controle(ch, bytes[1], bytes[2]);
        break;
    case kRodaDeAfinacao:
        if (dados(2)) pitchBend(bytes[1] + kValores * bytes[2]);
        // The low seven bits come first: data bytes 0 and 64 give 0 + 128 * 64 = 8192, the centre
        // of the wheel.
        break;
    case kPrograma:
        if (dados(1)) programa(ch, bytes[1]);
        break;
    default: break;
    }
    // Also reached by messages that were cut short or are of a kind not handled above.
    contadorEntrada.incrementar();
}

void InterpreteMidi::_atividade(std::string linha) {
    linhasMonitor.push_back(std::move(linha));
    while (linhasMonitor.size() > linhasMaximas) linhasMonitor.pop_front();
}

void InterpreteMidi::noteOn(int canal, int nota, int vel) {
    if (!dentro(canal, 0, kCanais - 1) || !dentro(nota, 0, kValorMaximo)) return;
    _atividade("NOTE ON  " + aDireita(util::nomeNota(nota), 4) + " vel " + aEsquerda(vel, 3) + "  ch " +
               std::to_string(canal + 1));
    // The key played while a split is being learned becomes the split point and makes no sound. It
    // gets no entry in soando, so its release finds nothing to stop.
    if (const int split = aprendendoSplit.valor(); split == 1 || split == 2) {
        acoes_.definir("split." + std::to_string(split), nota, true);
        aprendendoSplit = 0;
        return;
    }
    // Calibration samples the raw velocity, before the curve, and the note still sounds.
    if (passoCalibracao.valor() != 0) _notaDeCalibracao(vel);
    // The channel is part of the key, so one note held on two channels makes two entries: note 60
    // on channel 2 (canal 1) is 60 + 128 = 188.
    _ligarNota(nota + kValores * canal, nota, velocidade(vel), canal);
    // Clamped to at least 1 because 0 in presas means the key is up.
    presas[nota] = static_cast<std::uint8_t>(std::clamp(vel, 1, kValorMaximo));
    contadorPresas.incrementar();
}

void InterpreteMidi::_ligarNota(int chave, int nota, int vel, int canal) {
    // The zone comes from the key as played, before octave and transposition, so split points stay
    // where they are on the keyboard.
    const auto z = static_cast<std::size_t>(rota_.zona(nota));
    // The entry is made even when no layer takes the note, so the key still counts as held. If the
    // same key arrives twice without a release, the new pairs are added to the old ones and one
    // note-off ends them all.
    std::vector<int> &pares = soando[chave];
    for (int i = camadaPiano; i <= camadaSample; ++i) {
        const RotaMidi::Camada &l = rota_.camadas[static_cast<std::size_t>(i)];
        if (!l.ligada || !l.zonas[z]) continue;
        // A layer channel of 0 listens to every channel; otherwise it is 1 to 16, while canal
        // counts from 0.
        if (l.canal != 0 && l.canal != canal + 1) continue;
        // With note 60, global octave -1, transposition 2 and layer octave 1 this gives 60 - 12 +
        // 2 + 12 = 62. A result outside the MIDI range is dropped for that layer, not folded back.
        const int m = nota + 12 * rota_.oitava + rota_.transposicao + 12 * l.oitava;
        if (!dentro(m, 0, kValorMaximo)) continue;
        porta_.notaOn(i, m, vel);
        // Layer and sounding note are stored as flat pairs. noteOff releases exactly these, so
        // changing octave, split or layers while a key is down cannot leave a note hanging.
        pares.push_back(i);
        pares.push_back(m);
    }
    if (!pares.empty()) contadorSaida.incrementar();
}

void InterpreteMidi::noteOff(int canal, int nota) {
    if (!dentro(canal, 0, kCanais - 1) || !dentro(nota, 0, kValorMaximo)) return;
    const int chave = nota + kValores * canal;
    const auto it = soando.find(chave);
    std::vector<int> pares;
    const bool havia = it != soando.end();
    if (havia) {
        pares = std::move(it->second);
        soando.erase(it);
    }
    // Cleared even when the key has no entry, as after silenciar or a learned split, so the
    // display of held keys follows the keyboard.
    presas[nota] = 0;
    contadorPresas.incrementar();
    if (!havia) return;
    // A key caught by sostenuto keeps sounding: its pairs wait in adiadasSostenuto until the pedal
    // comes up. If it is played and released again meanwhile, the new pairs join the same waiting
    // entry.
    if (sostenutoAtivo && presasSostenuto.count(chave)) {
        auto adiada = std::find_if(adiadasSostenuto.begin(), adiadasSostenuto.end(),
                                   [&](const auto &a) { return a.first == chave; });
        if (adiada == adiadasSostenuto.end()) adiada = adiadasSostenuto.insert(adiadasSostenuto.end(), {chave, {}});
        adiada->second.insert(adiada->second.end(), pares.begin(), pares.end());
        return;
    }
    porta_.notasOff(pares);
}

// Maps a raw velocity to the one sent to the engine: calibration first, then the curve. Curve type
// 3 ignores the touch altogether.
int InterpreteMidi::velocidade(int vel) const {
    const int k = curva_.tipo;
    if (k == 3) return std::clamp(curva_.fixa, 1, kValorMaximo);
    const double s = curva_.suave;
    const double f = curva_.forte;
    constexpr double topo = kValorMaximo;
    double x;
    // Calibrated touch is two straight lines meeting at the soft limit. With limits 40 and 100, a
    // 20 becomes 8, a 40 becomes 16, a 60 becomes 16 + 111 / 3 = 53, and 100 or more becomes 127.
    // Limits that are zero or reversed fall back to plain scaling, which also avoids dividing by
    // zero.
    if (s > 0 && s < f)
        x = vel > s ? (velocidadeLeve + (kValorMaximo - velocidadeLeve) * std::clamp((vel - s) / (f - s), 0.0, 1.0)) /
                          kValorMaximo
                    : vel * (velocidadeLeve / topo) / s;
    else
        x = vel / topo;
    static constexpr double expoentes[] = {0.7, 1.0, 1.4};
    // An exponent below 1 lifts soft playing and one above 1 lowers it: uncalibrated, a 64 becomes
    // about 79 with type 0, stays 64 with type 1 and becomes 49 with type 2. The clamp keeps an
    // odd setting inside the table.
    x = std::pow(std::max(x, 0.0), expoentes[std::clamp(k, 0, 2)]);
    // The lower bound is 1 because a velocity of 0 would mean a release.
    return static_cast<int>(std::clamp(std::round(x * kValorMaximo), 1.0, topo));
}

// ---- Velocity calibration ----

void InterpreteMidi::iniciarCalibracao() {
    // Samples of an abandoned run must not mix with the new ones. passoCalibracao is 0 when idle,
    // 1 for soft notes and 2 for strong ones.
    amostrasLeves.clear();
    amostrasFortes.clear();
    passoCalibracao = 1;
    msgCalibracao = idioma::t("Toque {0} notas o mais LEVE que você costuma tocar…", {amostrasCalibracao});
}

void InterpreteMidi::_notaDeCalibracao(int vel) {
    if (passoCalibracao.valor() == 1) {
        amostrasLeves.push_back(vel);
        const int c = static_cast<int>(amostrasLeves.size());
        if (c >= amostrasCalibracao) {
            passoCalibracao = 2;
            msgCalibracao =
                idioma::t("Agora toque {0} notas o mais FORTE que você costuma tocar…", {amostrasCalibracao});
        } else {
            msgCalibracao = idioma::t("LEVE: {0} de {1} (veio {2})", {c, amostrasCalibracao, vel});
        }
        // Returns even after the last soft note, so that note is not also taken as the first
        // strong one.
        return;
    }
    amostrasFortes.push_back(vel);
    const int c = static_cast<int>(amostrasFortes.size());
    if (c < amostrasCalibracao) {
        msgCalibracao = idioma::t("FORTE: {0} de {1} (veio {2})", {c, amostrasCalibracao, vel});
        return;
    }
    // The median keeps one stray hit from shifting the result. With six samples it takes the upper
    // of the two middle ones: 20, 22, 25, 27, 30, 60 gives 27.
    const auto mediana = [](std::vector<int> l) {
        std::sort(l.begin(), l.end());
        return l[l.size() / 2];
    };
    const int leve = mediana(amostrasLeves);
    const int forte = mediana(amostrasFortes);
    passoCalibracao = 0;
    // Needs a gap of at least 20. This also keeps the soft limit below the strong one, as
    // velocidade requires; a failed run leaves the stored limits alone.
    if (forte - leve > 19) {
        cfg_.definirInt("velSuave", leve, false);
        cfg_.definirInt("velForte", forte, false);
        msgCalibracao = idioma::t("Calibrado: o seu toque leve manda {0} e o forte {1}.", {leve, forte});
        cfg_.salvar();
    } else {
        msgCalibracao = idioma::t(
            "Não calibrou: o toque leve ({0}) e o forte ({1}) ficaram perto demais. Tente de novo com mais diferença.",
            {leve, forte});
    }
}

// Zero limits make velocidade skip the calibrated branch.
void InterpreteMidi::zerarCalibracao() {
    cfg_.definirInt("velSuave", 0, false);
    cfg_.definirInt("velForte", 0, false);
    passoCalibracao = 0;
    msgCalibracao = std::string();
    cfg_.salvar();
}

// Ends the run without touching the limits already stored.
void InterpreteMidi::cancelarCalibracao() {
    passoCalibracao = 0;
    msgCalibracao = std::string();
}

// The same condition under which velocidade uses the limits; keep the two in step.
bool InterpreteMidi::calibrado() const {
    const double s = cfg_.numero("velSuave");
    return s > 0 && cfg_.numero("velForte") > s;
}

// ---- Controllers ----

void InterpreteMidi::controle(int canal, int cc, int valor) {
    if (!dentro(canal, 0, kCanais - 1) || !dentro(cc, 0, kValorMaximo) || !dentro(valor, 0, kValorMaximo)) return;
    _atividade("CC " + aEsquerda(cc, 3) + " = " + aEsquerda(valor, 3) + "  ch " + std::to_string(canal + 1));
    if (!ehPedal(cc)) ultimoCC = UltimoCC{cc, canal + 1, valor};

    const std::optional<std::string> alvo = alvoAprendendo.valor();
    // Controller numbers from kCcSomDesligado up are channel mode messages in MIDI, not knobs, so
    // they cannot be learned.
    if (alvo && !alvo->empty() && !ehPedal(cc) && cc < kCcSomDesligado) {
        Json m = mapa();
        // The old entry goes first, so learning a target again replaces its controller.
        tirarDoMapa(m, *alvo);
        // canalDoMapa later changes only ch, so chA still tells the channel it was learned on.
        m.push_back({{"alvo", *alvo}, {"cc", cc}, {"ch", canal + 1}, {"chA", canal + 1}});
        cfg_.definirLista("mapa", std::move(m), false);
        // The position of the previous controller must not count towards pickup for the new one.
        pickupAlvos.erase(*alvo);
        alvoAprendendo = std::nullopt;
        cfg_.salvar();
        return;
    }

    // The engine gets the controller even when it is mapped below. Sustain is left out because
    // _sustain sends it after inversion and half-pedal handling. The old value goes along with the
    // new one, so valoresCC is updated after the loop.
    if (cc < kCcSomDesligado && cc != kCcSustain) {
        for (int camada : {camadaPiano, camadaSynth, camadaSample}) {
            const int c = rota_.camadas[static_cast<std::size_t>(camada)].canal;
            if (c == 0 || c == canal + 1) porta_.cc(camada, cc, valor, valoresCC[cc]);
        }
        valoresCC[cc] = static_cast<std::uint8_t>(valor);
    }

    if (!ehPedal(cc)) {
        const Json copia = mapa();  // a target may edit the map
        bool casou = false;
        for (const auto &e : copia) {
            const int ch = inteiroOu(e, "ch", 0);
            // An entry without a controller number reads as -1 and matches nothing. Channel 0
            // accepts every channel.
            if (inteiroOu(e, "cc", -1) != cc || (ch != 0 && ch != canal + 1)) continue;
            casou = true;
            _aplicarMapa(alvoDe(e), valor);
        }
        // One controller may drive several targets, and any match replaces the built-in meaning
        // below: mapping the volume controller stops it from acting as volume.
        if (casou) return;
    }

    switch (cc) {
    case kCcModulacao:
        rodaAtual = valor / static_cast<double>(kValorMaximo);
        acoes_.aplicarRoda();
        break;
    case kCcVolume: {
        const std::string modo = cfg_.texto("cc7");
        if (modo == "master") {
            const Param &volume = params().at("master.volume");
            // The lowest quarter of the range is left out: 0 gives 0.25 of the normalised range
            // and 127 gives 1, so this controller does not take the master all the way down.
            acoes_.definir(volume.chave, volume.deNorm(0.25 + 0.75 * valor / kValorMaximo), true);
        } else if (modo == "canal") {
            // Only layers set to this very channel follow; those on channel 0 do not. The level
            // runs from 0 to 10.
            for (std::size_t l = 0; l < rota_.camadas.size(); ++l)
                if (rota_.camadas[l].canal == canal + 1)
                    acoes_.definir(chaveDe(nomesCamadas[l], "level"), valor * 10.0 / kValorMaximo, true);
        }
        break;
    }
    case kCcSustain: {
        const int v64 = cfg_.booleano("pedalInvertido") ? kValorMaximo - valor : valor;
        // Without half-pedal the value snaps to 0 or full. Inversion comes first, so an inverted
        // pedal sending 127 is read as 0, which is up.
        _sustain(cfg_.booleano("meioPedal") ? v64 : (ligado(v64) ? kValorMaximo : 0));
        break;
    }
    case kCcSostenuto: _sostenuto(ligado(valor)); break;
    case kCcSurdina:
        acoes_.definir("piano.soft", ligado(valor) ? 1 : 0, true);
        acoes_.definir("sample.soft", ligado(valor) ? 1 : 0, true);
        break;
    case kCcSomDesligado: acoes_.panico(); break;
    // Some keyboards send it whenever every key is up: it must not stop the pad.
    case kCcNotasDesligadas: acoes_.silenciar(); break;
    default: break;
    }
}

void InterpreteMidi::_sustain(int nivel) {
    porta_.sustain(nivel, ultimoSustain);
    ultimoSustain = nivel;
}

void InterpreteMidi::_sostenuto(bool baixo) {
    // A repeated "down" must not capture again, or keys played after the pedal would be held too.
    if (baixo == sostenutoAtivo) return;
    sostenutoAtivo = baixo;
    if (baixo) {
        presasSostenuto.clear();
        // Only keys down at this moment are caught; later ones release normally.
        for (const auto &[chave, pares] : soando) presasSostenuto.insert(chave);
        return;
    }
    // The lists are emptied before the releases go out, and the explicit clear is needed because a
    // moved-from container has no guaranteed content.
    const auto adiadas = std::move(adiadasSostenuto);
    adiadasSostenuto.clear();
    presasSostenuto.clear();
    for (const auto &[chave, pares] : adiadas) porta_.notasOff(pares);
}

// Scales to -1 to 1 around the centre: 0 gives -1 and 8192 gives 0. afinar takes no argument, so
// bendAtual is set first.
void InterpreteMidi::pitchBend(int valor) {
    bendAtual = std::clamp((valor - kCentroDaRoda) / static_cast<double>(kCentroDaRoda), -1.0, 1.0);
    acoes_.afinar();
}

// ---- Controller map ----

const Json &InterpreteMidi::mapa() const {
    // Static because a reference is returned. Callers that edit the map work on a copy and hand it
    // back through definirLista.
    static const Json vazio = Json::array();
    const Json &m = cfg_.valor("mapa");
    return m.is_array() ? m : vazio;
}

std::optional<Json> InterpreteMidi::mapaDe(const std::string &alvo) const {
    for (const auto &e : mapa())
        if (alvoDe(e) == alvo) return e;
    return std::nullopt;
}

// Works as a toggle: asking for the target already being learned cancels. The result is the target
// now waiting for a controller, or nothing.
std::optional<std::string> InterpreteMidi::aprender(const std::string &alvo) {
    alvoAprendendo = alvoAprendendo.valor() == alvo ? std::nullopt : std::optional<std::string>(alvo);
    return alvoAprendendo.valor();
}

void InterpreteMidi::esquecerAlvo(const std::string &alvo) {
    Json m = mapa();
    tirarDoMapa(m, alvo);
    cfg_.definirLista("mapa", std::move(m), false);
    pickupAlvos.erase(alvo);
    cfg_.salvar();
}

void InterpreteMidi::canalDoMapa(const std::string &alvo, int canal) {
    Json m = mapa();
    for (auto &e : m) {
        if (alvoDe(e) != alvo) continue;
        // 0 means any channel. Only the first entry for the target is changed, and nothing is
        // written when there is none.
        e["ch"] = std::clamp(canal, 0, kCanais);
        cfg_.definirLista("mapa", std::move(m));
        return;
    }
}

void InterpreteMidi::_aplicarMapa(const std::string &alvo, int valor) {
    if (alvo.starts_with("acao:")) {
        // The last value is kept per action and starts as 0. The sequence 30, 80, 100, 20, 90
        // fires twice, at 80 and at 90.
        const auto antes = pickupAlvos.find(alvo);
        const int anterior = antes != pickupAlvos.end() ? antes->second.cc.value_or(0) : 0;
        pickupAlvos[alvo] = {valor, std::nullopt};
        // Once per press: when the controller rises through 64.
        if (ligado(valor) && !ligado(anterior)) executarAcao(alvo);
        return;
    }
    const Param *p = params().procurar(alvo);
    if (!p) return;
    // A stepped parameter whose range is at most 1 is a switch: it follows the threshold and skips
    // pickup.
    if (p->passo > 0 && p->max - p->min <= 1) {
        acoes_.definir(alvo, ligado(valor) ? 1 : 0, true);
        return;
    }
    constexpr double topo = kValorMaximo;
    const double x = valor / topo;
    const Observavel<double> &atual = acoes_.parametro(alvo);
    // With pickup on, a knob standing elsewhere than the parameter must not make it jump. It takes
    // over once it comes within 0.04 of the present position, passes it, or if the parameter still
    // holds what this knob last set.
    if (cfg_.booleano("pickup")) {
        const double n = p->norm(atual.valor());
        const auto r = pickupAlvos.find(alvo);
        const bool emPasso =
            r != pickupAlvos.end() && r->second.valor && std::abs(atual.valor() - *r->second.valor) < 1e-6;
        // Opposite signs mean the present position lies between the last and new knob positions.
        // With n at 0.5, going from 50 (0.39) to 80 (0.63) crosses it.
        const bool cruzou = r != pickupAlvos.end() && r->second.cc && (*r->second.cc / topo - n) * (x - n) <= 0;
        if (!emPasso && !cruzou && std::abs(x - n) > 0.04) {
            // Remembers where the knob is but no value, so the next message can detect a crossing
            // and is not taken as already in step.
            pickupAlvos[alvo] = {valor, std::nullopt};
            return;
        }
    }
    acoes_.definir(alvo, p->deNorm(x), true);
    // Read again after definir, through the reference, so the next comparison uses the value the
    // parameter really took.
    pickupAlvos[alvo] = {valor, atual.valor()};
}

// The identifiers must match those executarAcao understands; the second text is for display.
std::vector<std::pair<std::string, std::string>> InterpreteMidi::acoes() {
    std::vector<std::pair<std::string, std::string>> r;
    for (int i = 1; i <= 10; ++i) r.emplace_back("acao:setup" + std::to_string(i), idioma::t("CHAMAR SETUP {0}", {i}));
    r.emplace_back("acao:proximo", idioma::t("PRÓXIMO SETUP / PROGRAMA"));
    r.emplace_back("acao:anterior", idioma::t("SETUP / PROGRAMA ANTERIOR"));
    r.emplace_back("acao:panico", idioma::t("PANIC (silencia tudo)"));
    return r;
}

void InterpreteMidi::executarAcao(const std::string &acao) {
    // Panic comes before the check of comandos_, so it works with no command receiver set.
    if (acao == "acao:panico") return acoes_.panico();
    if (!comandos_) return;
    if (acao == "acao:proximo") return comandos_->passo(1);
    if (acao == "acao:anterior") return comandos_->passo(-1);
    constexpr std::string_view setup = "acao:setup";
    if (!acao.starts_with(setup)) return;
    const std::string resto = acao.substr(setup.size());
    // At most two digits, so stoi cannot overflow. Names count from 1 and the call from 0:
    // "acao:setup10" asks for 9, while 0 and 11 are ignored.
    if (resto.empty() || resto.size() > 2 || !std::all_of(resto.begin(), resto.end(), ::isdigit)) return;
    const int n = std::stoi(resto);
    if (n >= 1 && n <= 10) comandos_->chamarSetup(n - 1);
}

// ---- Program change, clock and panic ----

void InterpreteMidi::programa(int canal, int programa) {
    if (!dentro(canal, 0, kCanais - 1) || !dentro(programa, 0, kValorMaximo)) return;
    _atividade("PROGRAM " + std::to_string(programa + 1) + "  ch " + std::to_string(canal + 1));
    if (!cfg_.booleano("programChange")) return;
    // The keyboard echoing the bank and program we just sent must not switch again.
    const std::int64_t desde = relogio_.cronometroUs() - ultimaSaidaMidi;
    // A program change within 300 ms of our last output is taken as the echo. A negative
    // difference lets it through.
    if ((desde < 0 || desde > 299'999) && comandos_) comandos_->carregarProgramaMidi(programa);
}

void InterpreteMidi::tickRelogio() {
    if (!cfg_.booleano("clockIn")) return;
    const std::int64_t t = relogio_.cronometroUs();
    // Time running backwards or a gap over half a second means the clock stopped or restarted, and
    // old ticks would distort the tempo.
    if (!ticksRelogio.empty() && (t < ticksRelogio.back() || t - ticksRelogio.back() > 500'000)) ticksRelogio.clear();
    ticksRelogio.push_back(t);
    // Two beats at most; a tempo from one beat on, told again every sixteenth.
    if (ticksRelogio.size() > 2 * kTicksPorSemiminima + 1) ticksRelogio.pop_front();
    if (ticksRelogio.size() < kTicksPorSemiminima + 1) return;
    if (++contadorTicks % (kTicksPorSemiminima / 4) != 0) return;
    const double duracao = static_cast<double>(ticksRelogio.back() - ticksRelogio.front());
    if (duracao <= 0) return;  // ticks with one time stamp tell no tempo
    // Intervals are one fewer than time stamps. 49 stamps spanning 1,000,000 µs give 48 *
    // 60,000,000 / (1,000,000 * 24) = 120 BPM.
    const double bpm = static_cast<double>(ticksRelogio.size() - 1) * 60'000'000.0 / (duracao * kTicksPorSemiminima);
    if (bpm < 40 || bpm > 240) return;
    const double b = std::round(bpm * 10) / 10;
    // Rounded to a tenth, and differences under 0.2 are ignored, so jitter in the clock does not
    // keep rewriting the tempo.
    if (std::abs(b - acoes_.parametro("master.tempo").valor()) >= 0.2) acoes_.definir("master.tempo", b, false);
}

bool InterpreteMidi::relogioAtivo() const {
    // The clock counts as running for one second after its last tick.
    if (ticksRelogio.empty()) return false;
    const std::int64_t desde = relogio_.cronometroUs() - ticksRelogio.back();
    return desde >= 0 && desde < 1'000'000;
}

void InterpreteMidi::silenciar() {
    // The records are dropped along with the sound: keys still held find no entry when released
    // and send no note-off. The bend is zeroed before afinar so that the tuning returns to centre.
    soando.clear();
    sostenutoAtivo = false;
    presasSostenuto.clear();
    adiadasSostenuto.clear();
    presas.fill(0);
    contadorPresas.incrementar();
    ultimoSustain = 0;
    bendAtual = 0;
    porta_.panico();
    acoes_.afinar();
}

}  // namespace nucleo
