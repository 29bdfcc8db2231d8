#pragma once

// InterpreteMidi: what MIDI input does to the app. It decodes each message,
// routes notes over the layers and zones with the velocity curve and its
// calibration, and handles controllers, pedals, the controller map with MIDI
// learn, program change, the external clock and panic. Estado owns it; every
// parameter it moves goes through Estado::set like any other change.
//
// Lives on the UI thread with its Estado.

#include "nucleo/base/json.h"
#include "nucleo/base/observavel.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nucleo {

class Estado;
class PortaMotor;
class Relogio;

// The program operations that MIDI reaches.
class ComandosDePrograma {
public:
    virtual ~ComandosDePrograma() = default;
    // An incoming program change, 0..127.
    virtual void carregarProgramaMidi(int numero) = 0;
    // The next (+1) or previous (-1) program or setup.
    virtual void passo(int delta) = 0;
    // Setup 0..9.
    virtual void chamarSetup(int indice) = 0;
};

class InterpreteMidi {
public:
    // What it plays goes through porta; relogio's stopwatch times the external
    // clock and the echo of our own MIDI out.
    InterpreteMidi(Estado &estado, PortaMotor &porta, Relogio &relogio);
    InterpreteMidi(const InterpreteMidi &) = delete;
    InterpreteMidi &operator=(const InterpreteMidi &) = delete;

    // Not owned; until they are handed in, a program change or a program
    // command stops here.
    void definirComandos(ComandosDePrograma *comandos) { comandos_ = comandos; }

    // ---- Notes ----
    // One incoming message; anything malformed is ignored.
    void mensagem(const std::vector<std::uint8_t> &bytes);
    // Also played by the on-screen keyboard (channel 0) and the library's test chord (channel 15).
    void noteOn(int canal, int nota, int vel);
    void noteOff(int canal, int nota);
    int velocidade(int vel) const;  // what the engine gets, 1..127

    // ---- Velocity calibration ----
    void iniciarCalibracao();
    void zerarCalibracao();
    void cancelarCalibracao();
    bool calibrado() const;

    // ---- Controllers, program change, clock and panic ----
    void controle(int canal, int cc, int valor);
    void pitchBend(int valor);  // 0..16383
    void programa(int canal, int programa);
    void tickRelogio();
    // Whether an external MIDI clock drives the tempo: a tick less than 1 s ago.
    bool relogioAtivo() const;
    // Every layer note off, pedals and bend back to rest (the engine's panic).
    void silenciar();
    int presasNoSostenuto() const { return static_cast<int>(adiadasSostenuto.size()); }

    // ---- Controller map and MIDI learn ----
    // Arms learning for alvo, or disarms it when it is armed; the armed target.
    std::optional<std::string> aprender(const std::string &alvo);
    void esquecerAlvo(const std::string &alvo);
    const Json &mapa() const;
    std::optional<Json> mapaDe(const std::string &alvo) const;
    void canalDoMapa(const std::string &alvo, int canal);
    // Command key -> translated label, in menu order.
    static std::vector<std::pair<std::string, std::string>> acoes();
    void executarAcao(const std::string &acao);

    // ---- What the screens show and set ----
    std::array<std::uint8_t, 128> presas{};  // incoming velocity of each held key, 0 = up
    Contador contadorPresas;
    Contador contadorEntrada;
    Contador contadorSaida;
    std::deque<std::string> linhasMonitor;  // last 60, oldest first
    Observavel<int> aprendendoSplit{0};
    Observavel<int> passoCalibracao{0};
    Observavel<std::string> msgCalibracao;
    struct UltimoCC {
        int cc = 0, ch = 1, valor = 0;
        bool operator==(const UltimoCC &) const = default;
    };
    Observavel<std::optional<std::string>> alvoAprendendo;
    Observavel<std::optional<UltimoCC>> ultimoCC;

    // Pitch bend -1..1 and modulation wheel 0..1, sent by Estado's tuning and wheel calls.
    double bendAtual = 0;
    double rodaAtual = 0;
    // Stopwatch time of the app's last MIDI out: program changes in the next 300 ms are its echo.
    std::int64_t ultimaSaidaMidi = -1'000'000'000;

private:
    struct Retomada {  // soft takeover of one mapped target
        std::optional<int> cc;
        std::optional<double> valor;
    };

    void _ligarNota(int chave, int nota, int vel, int canal);
    void _notaDeCalibracao(int vel);
    void _atividade(std::string linha);
    void _sustain(int nivel);
    void _sostenuto(bool baixo);
    void _aplicarMapa(const std::string &alvo, int valor);

    Estado &estado_;
    PortaMotor &porta_;
    Relogio &relogio_;
    ComandosDePrograma *comandos_ = nullptr;

    // Keys: incoming note + 128 × channel. Values: (layer, engine note) pairs, flat.
    std::map<int, std::vector<int>> soando;
    std::vector<int> amostrasLeves, amostrasFortes;
    std::map<std::string, Retomada> pickupAlvos;
    std::array<std::uint8_t, 128> valoresCC{};
    int ultimoSustain = 0;
    bool sostenutoAtivo = false;
    std::set<int> presasSostenuto;
    std::vector<std::pair<int, std::vector<int>>> adiadasSostenuto;  // in the order they were held back
    std::deque<std::int64_t> ticksRelogio;
    std::int64_t contadorTicks = 0;
};

}  // namespace nucleo
