// MIDI input: message decoding, note routing over the layers and zones,
// velocity and its calibration; controllers, pedals, the controller map with
// MIDI learn, program change, the external clock and panic.
#include "nucleo/midi/interprete_midi.h"

#include "nucleo/base/idioma.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/estado/params.h"
#include "nucleo/motor/porta_motor.h"

#include <orvalis_engine.h>

#include <algorithm>
#include <cmath>

namespace nucleo {

namespace {

constexpr const char *camadas[] = {"piano", "organ", "synth", "sample"};  // by SE_LAYER_
constexpr const char *zonas[] = {"zlo", "zmid", "zhi"};
constexpr std::size_t linhasMaximas = 60;
constexpr int amostrasCalibracao = 6;

std::string chaveDe(const char *camada, const char *sufixo) { return std::string(camada) + "." + sufixo; }

std::string aDireita(std::string s, std::size_t largura) {
    if (s.size() < largura) s.append(largura - s.size(), ' ');
    return s;
}

std::string aEsquerda(int v, std::size_t largura) {
    std::string s = std::to_string(v);
    if (s.size() < largura) s.insert(0, largura - s.size(), ' ');
    return s;
}

bool ehPedal(int cc) { return cc == 64 || cc == 66 || cc == 67; }

bool dentro(int v, int min, int max) { return v >= min && v <= max; }

std::string alvoDe(const Json &entrada) {
    const auto it = entrada.find("alvo");
    return it != entrada.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int inteiroOu(const Json &entrada, const char *chave, int padrao) {
    const auto it = entrada.find(chave);
    return it == entrada.end() ? padrao : inteiroDe(*it).value_or(padrao);
}

void tirarDoMapa(Json &mapa, const std::string &alvo) {
    Json resto = Json::array();
    for (auto &e : mapa)
        if (alvoDe(e) != alvo) resto.push_back(std::move(e));
    mapa = std::move(resto);
}

}  // namespace

InterpreteMidi::InterpreteMidi(Estado &estado, PortaMotor &porta, Relogio &relogio)
    : estado_(estado), porta_(porta), relogio_(relogio) {}

// ---- Notes ----

void InterpreteMidi::mensagem(const std::vector<std::uint8_t> &bytes) {
    if (bytes.empty()) return;
    const int s = bytes[0];
    if (s >= 0xF8) {
        if (s == 0xF8) tickRelogio();
        return;
    }
    // Only whole messages whose data bytes are data bytes.
    const auto dados = [&](std::size_t n) {
        if (bytes.size() <= n) return false;
        for (std::size_t i = 1; i <= n; ++i)
            if (bytes[i] >= 0x80) return false;
        return true;
    };
    const int ch = s & 0x0F;
    switch (s & 0xF0) {
    case 0x90:
        if (dados(2)) bytes[2] > 0 ? noteOn(ch, bytes[1], bytes[2]) : noteOff(ch, bytes[1]);
        break;
    case 0x80:
        if (dados(2)) noteOff(ch, bytes[1]);
        break;
    case 0xB0:
        if (dados(2)) controle(ch, bytes[1], bytes[2]);
        break;
    case 0xE0:
        if (dados(2)) pitchBend(bytes[1] + 128 * bytes[2]);
        break;
    case 0xC0:
        if (dados(1)) programa(ch, bytes[1]);
        break;
    default: break;
    }
    contadorEntrada.incrementar();
}

void InterpreteMidi::_atividade(std::string linha) {
    linhasMonitor.push_back(std::move(linha));
    while (linhasMonitor.size() > linhasMaximas) linhasMonitor.pop_front();
}

void InterpreteMidi::noteOn(int canal, int nota, int vel) {
    if (!dentro(canal, 0, 15) || !dentro(nota, 0, 127)) return;
    _atividade("NOTE ON  " + aDireita(util::nomeNota(nota), 4) + " vel " + aEsquerda(vel, 3) + "  ch " +
               std::to_string(canal + 1));
    if (const int split = aprendendoSplit.valor(); split == 1 || split == 2) {
        estado_.set("split." + std::to_string(split), nota);
        aprendendoSplit = 0;
        return;
    }
    if (passoCalibracao.valor() != 0) _notaDeCalibracao(vel);
    _ligarNota(nota + 128 * canal, nota, velocidade(vel), canal);
    presas[nota] = static_cast<std::uint8_t>(std::clamp(vel, 1, 127));
    contadorPresas.incrementar();
}

void InterpreteMidi::_ligarNota(int chave, int nota, int vel, int canal) {
    const char *z = zonas[estado_.zona(nota)];
    std::vector<int> &pares = soando[chave];
    const int t = static_cast<int>(std::round(estado_.v("master.transpose")));
    const int o = static_cast<int>(std::round(estado_.v("master.octave")));
    for (int i = SE_LAYER_PIANO; i <= SE_LAYER_SAMPLE; ++i) {
        const char *l = camadas[i];
        if (!estado_.on(chaveDe(l, "on")) || !estado_.on(chaveDe(l, z))) continue;
        const int c = static_cast<int>(std::round(estado_.v(chaveDe(l, "ch"))));
        if (c != 0 && c != canal + 1) continue;
        const int m = nota + 12 * o + t + 12 * static_cast<int>(std::round(estado_.v(chaveDe(l, "oct"))));
        if (!dentro(m, 0, 127)) continue;
        porta_.notaOn(i, m, vel);
        pares.push_back(i);
        pares.push_back(m);
    }
    if (!pares.empty()) contadorSaida.incrementar();
}

void InterpreteMidi::noteOff(int canal, int nota) {
    if (!dentro(canal, 0, 15) || !dentro(nota, 0, 127)) return;
    const int chave = nota + 128 * canal;
    const auto it = soando.find(chave);
    std::vector<int> pares;
    const bool havia = it != soando.end();
    if (havia) {
        pares = std::move(it->second);
        soando.erase(it);
    }
    presas[nota] = 0;
    contadorPresas.incrementar();
    if (!havia) return;
    if (sostenutoAtivo && presasSostenuto.count(chave)) {
        auto adiada = std::find_if(adiadasSostenuto.begin(), adiadasSostenuto.end(),
                                   [&](const auto &a) { return a.first == chave; });
        if (adiada == adiadasSostenuto.end()) adiada = adiadasSostenuto.insert(adiadasSostenuto.end(), {chave, {}});
        adiada->second.insert(adiada->second.end(), pares.begin(), pares.end());
        return;
    }
    porta_.notasOff(pares);
}

int InterpreteMidi::velocidade(int vel) const {
    const int k = estado_.cfg.inteiro("curvaVel");
    if (k == 3) return std::clamp(estado_.cfg.inteiro("velFixa"), 1, 127);
    const double s = estado_.cfg.numero("velSuave");
    const double f = estado_.cfg.numero("velForte");
    double x;
    if (s > 0 && s < f)
        x = vel > s ? (16 + 111 * std::clamp((vel - s) / (f - s), 0.0, 1.0)) / 127 : vel * (16.0 / 127) / s;
    else
        x = vel / 127.0;
    static constexpr double expoentes[] = {0.7, 1.0, 1.4};
    x = std::pow(std::max(x, 0.0), expoentes[std::clamp(k, 0, 2)]);
    return static_cast<int>(std::clamp(std::round(x * 127), 1.0, 127.0));
}

// ---- Velocity calibration ----

void InterpreteMidi::iniciarCalibracao() {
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
        return;
    }
    amostrasFortes.push_back(vel);
    const int c = static_cast<int>(amostrasFortes.size());
    if (c < amostrasCalibracao) {
        msgCalibracao = idioma::t("FORTE: {0} de {1} (veio {2})", {c, amostrasCalibracao, vel});
        return;
    }
    const auto mediana = [](std::vector<int> l) {
        std::sort(l.begin(), l.end());
        return l[l.size() / 2];
    };
    const int leve = mediana(amostrasLeves);
    const int forte = mediana(amostrasFortes);
    passoCalibracao = 0;
    if (forte - leve > 19) {
        estado_.cfg.definirInt("velSuave", leve, false);
        estado_.cfg.definirInt("velForte", forte, false);
        msgCalibracao = idioma::t("Calibrado: o seu toque leve manda {0} e o forte {1}.", {leve, forte});
        estado_.cfg.salvar();
    } else {
        msgCalibracao = idioma::t(
            "Não calibrou: o toque leve ({0}) e o forte ({1}) ficaram perto demais. Tente de novo com mais diferença.",
            {leve, forte});
    }
}

void InterpreteMidi::zerarCalibracao() {
    estado_.cfg.definirInt("velSuave", 0, false);
    estado_.cfg.definirInt("velForte", 0, false);
    passoCalibracao = 0;
    msgCalibracao = std::string();
    estado_.cfg.salvar();
}

void InterpreteMidi::cancelarCalibracao() {
    passoCalibracao = 0;
    msgCalibracao = std::string();
}

bool InterpreteMidi::calibrado() const {
    const double s = estado_.cfg.numero("velSuave");
    return s > 0 && estado_.cfg.numero("velForte") > s;
}

// ---- Controllers ----

void InterpreteMidi::controle(int canal, int cc, int valor) {
    if (!dentro(canal, 0, 15) || !dentro(cc, 0, 127) || !dentro(valor, 0, 127)) return;
    _atividade("CC " + aEsquerda(cc, 3) + " = " + aEsquerda(valor, 3) + "  ch " + std::to_string(canal + 1));
    if (!ehPedal(cc)) ultimoCC = UltimoCC{cc, canal + 1, valor};

    const std::optional<std::string> alvo = alvoAprendendo.valor();
    if (alvo && !alvo->empty() && !ehPedal(cc) && cc < 120) {
        Json m = mapa();
        tirarDoMapa(m, *alvo);
        m.push_back({{"alvo", *alvo}, {"cc", cc}, {"ch", canal + 1}, {"chA", canal + 1}});
        estado_.cfg.definirLista("mapa", std::move(m), false);
        pickupAlvos.erase(*alvo);
        alvoAprendendo = std::nullopt;
        estado_.cfg.salvar();
        return;
    }

    if (cc < 120 && cc != 64) {
        for (int camada : {SE_LAYER_PIANO, SE_LAYER_SYNTH, SE_LAYER_SAMPLE}) {
            const int c = static_cast<int>(std::round(estado_.v(chaveDe(camadas[camada], "ch"))));
            if (c == 0 || c == canal + 1) porta_.cc(camada, cc, valor, valoresCC[cc]);
        }
        valoresCC[cc] = static_cast<std::uint8_t>(valor);
    }

    if (!ehPedal(cc)) {
        const Json copia = mapa();  // a target may edit the map
        bool casou = false;
        for (const auto &e : copia) {
            const int ch = inteiroOu(e, "ch", 0);
            if (inteiroOu(e, "cc", -1) != cc || (ch != 0 && ch != canal + 1)) continue;
            casou = true;
            _aplicarMapa(alvoDe(e), valor);
        }
        if (casou) return;
    }

    switch (cc) {
    case 1:
        rodaAtual = valor / 127.0;
        estado_._aplicarRoda();
        break;
    case 7: {
        const std::string modo = estado_.cfg.texto("cc7");
        if (modo == "master") {
            estado_.setNorm("master.volume", 0.25 + 0.75 * valor / 127);
        } else if (modo == "canal") {
            for (const char *l : camadas)
                if (std::round(estado_.v(chaveDe(l, "ch"))) == canal + 1)
                    estado_.set(chaveDe(l, "level"), valor * 10.0 / 127);
        }
        break;
    }
    case 64: {
        const int v64 = estado_.cfg.booleano("pedalInvertido") ? 127 - valor : valor;
        _sustain(estado_.cfg.booleano("meioPedal") ? v64 : (v64 < 64 ? 0 : 127));
        break;
    }
    case 66: _sostenuto(valor > 63); break;
    case 67:
        estado_.set("piano.soft", valor < 64 ? 0 : 1);
        estado_.set("sample.soft", valor < 64 ? 0 : 1);
        break;
    case 120: estado_.panico(); break;
    // Some keyboards send it whenever every key is up: it must not stop the pad.
    case 123: estado_.silenciar(); break;
    default: break;
    }
}

void InterpreteMidi::_sustain(int nivel) {
    porta_.sustain(nivel, ultimoSustain);
    ultimoSustain = nivel;
}

void InterpreteMidi::_sostenuto(bool baixo) {
    if (baixo == sostenutoAtivo) return;
    sostenutoAtivo = baixo;
    if (baixo) {
        presasSostenuto.clear();
        for (const auto &[chave, pares] : soando) presasSostenuto.insert(chave);
        return;
    }
    const auto adiadas = std::move(adiadasSostenuto);
    adiadasSostenuto.clear();
    presasSostenuto.clear();
    for (const auto &[chave, pares] : adiadas) porta_.notasOff(pares);
}

void InterpreteMidi::pitchBend(int valor) {
    bendAtual = std::clamp((valor - 8192) / 8192.0, -1.0, 1.0);
    estado_._afinar();
}

// ---- Controller map ----

const Json &InterpreteMidi::mapa() const {
    static const Json vazio = Json::array();
    const Json &m = estado_.cfg.valor("mapa");
    return m.is_array() ? m : vazio;
}

std::optional<Json> InterpreteMidi::mapaDe(const std::string &alvo) const {
    for (const auto &e : mapa())
        if (alvoDe(e) == alvo) return e;
    return std::nullopt;
}

std::optional<std::string> InterpreteMidi::aprender(const std::string &alvo) {
    alvoAprendendo = alvoAprendendo.valor() == alvo ? std::nullopt : std::optional<std::string>(alvo);
    return alvoAprendendo.valor();
}

void InterpreteMidi::esquecerAlvo(const std::string &alvo) {
    Json m = mapa();
    tirarDoMapa(m, alvo);
    estado_.cfg.definirLista("mapa", std::move(m), false);
    pickupAlvos.erase(alvo);
    estado_.cfg.salvar();
}

void InterpreteMidi::canalDoMapa(const std::string &alvo, int canal) {
    Json m = mapa();
    for (auto &e : m) {
        if (alvoDe(e) != alvo) continue;
        e["ch"] = std::clamp(canal, 0, 16);
        estado_.cfg.definirLista("mapa", std::move(m));
        return;
    }
}

void InterpreteMidi::_aplicarMapa(const std::string &alvo, int valor) {
    if (alvo.starts_with("acao:")) {
        const auto antes = pickupAlvos.find(alvo);
        const int anterior = antes != pickupAlvos.end() ? antes->second.cc.value_or(0) : 0;
        pickupAlvos[alvo] = {valor, std::nullopt};
        // Once per press: when the controller rises through 64.
        if (valor >= 64 && anterior < 64) executarAcao(alvo);
        return;
    }
    const Param *p = params().procurar(alvo);
    if (!p) return;
    if (p->passo > 0 && p->max - p->min <= 1) {
        estado_.set(alvo, valor < 64 ? 0 : 1);
        return;
    }
    const double x = valor / 127.0;
    if (estado_.cfg.booleano("pickup")) {
        const double n = estado_.norm(alvo);
        const auto r = pickupAlvos.find(alvo);
        const bool emPasso =
            r != pickupAlvos.end() && r->second.valor && std::abs(estado_.v(alvo) - *r->second.valor) < 1e-6;
        const bool cruzou = r != pickupAlvos.end() && r->second.cc && (*r->second.cc / 127.0 - n) * (x - n) <= 0;
        if (!emPasso && !cruzou && std::abs(x - n) > 0.04) {
            pickupAlvos[alvo] = {valor, std::nullopt};
            return;
        }
    }
    estado_.set(alvo, p->deNorm(x));
    pickupAlvos[alvo] = {valor, estado_.v(alvo)};
}

std::vector<std::pair<std::string, std::string>> InterpreteMidi::acoes() {
    std::vector<std::pair<std::string, std::string>> r;
    for (int i = 1; i <= 10; ++i) r.emplace_back("acao:setup" + std::to_string(i), idioma::t("CHAMAR SETUP {0}", {i}));
    r.emplace_back("acao:proximo", idioma::t("PRÓXIMO SETUP / PROGRAMA"));
    r.emplace_back("acao:anterior", idioma::t("SETUP / PROGRAMA ANTERIOR"));
    r.emplace_back("acao:panico", idioma::t("PANIC (silencia tudo)"));
    return r;
}

void InterpreteMidi::executarAcao(const std::string &acao) {
    if (acao == "acao:panico") return estado_.panico();
    if (!comandos_) return;
    if (acao == "acao:proximo") return comandos_->passo(1);
    if (acao == "acao:anterior") return comandos_->passo(-1);
    constexpr std::string_view setup = "acao:setup";
    if (!acao.starts_with(setup)) return;
    const std::string resto = acao.substr(setup.size());
    if (resto.empty() || resto.size() > 2 || !std::all_of(resto.begin(), resto.end(), ::isdigit)) return;
    const int n = std::stoi(resto);
    if (n >= 1 && n <= 10) comandos_->chamarSetup(n - 1);
}

// ---- Program change, clock and panic ----

void InterpreteMidi::programa(int canal, int programa) {
    if (!dentro(canal, 0, 15) || !dentro(programa, 0, 127)) return;
    _atividade("PROGRAM " + std::to_string(programa + 1) + "  ch " + std::to_string(canal + 1));
    if (!estado_.cfg.booleano("programChange")) return;
    // The keyboard echoing the bank and program we just sent must not switch again.
    const std::int64_t desde = relogio_.cronometroUs() - ultimaSaidaMidi;
    if ((desde < 0 || desde > 299'999) && comandos_) comandos_->carregarProgramaMidi(programa);
}

void InterpreteMidi::tickRelogio() {
    if (!estado_.cfg.booleano("clockIn")) return;
    const std::int64_t t = relogio_.cronometroUs();
    if (!ticksRelogio.empty() && (t < ticksRelogio.back() || t - ticksRelogio.back() > 500'000)) ticksRelogio.clear();
    ticksRelogio.push_back(t);
    if (ticksRelogio.size() > 49) ticksRelogio.pop_front();
    if (ticksRelogio.size() < 25) return;
    if (++contadorTicks % 6 != 0) return;
    const double duracao = static_cast<double>(ticksRelogio.back() - ticksRelogio.front());
    if (duracao <= 0) return;  // ticks with one time stamp tell no tempo
    const double bpm = static_cast<double>(ticksRelogio.size() - 1) * 60'000'000.0 / (duracao * 24);
    if (bpm < 40 || bpm > 240) return;
    const double b = std::round(bpm * 10) / 10;
    if (std::abs(b - estado_.v("master.tempo")) >= 0.2) estado_.set("master.tempo", b, false);
}

bool InterpreteMidi::relogioAtivo() const {
    if (ticksRelogio.empty()) return false;
    const std::int64_t desde = relogio_.cronometroUs() - ticksRelogio.back();
    return desde >= 0 && desde < 1'000'000;
}

void InterpreteMidi::silenciar() {
    soando.clear();
    sostenutoAtivo = false;
    presasSostenuto.clear();
    adiadasSostenuto.clear();
    presas.fill(0);
    contadorPresas.incrementar();
    ultimoSustain = 0;
    bendAtual = 0;
    porta_.panico();
    estado_._afinar();
}

}  // namespace nucleo
