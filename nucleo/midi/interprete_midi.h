#pragma once

// InterpreteMidi: what MIDI input does to the app. It decodes each message,
// routes notes over the layers and zones with the velocity curve and its
// calibration, and handles controllers, pedals, the controller map with MIDI
// learn, program change, the external clock and panic. Estado owns it; every
// parameter it moves goes through AcoesMidi like any other change, and a
// note reads only its own copy of the routing and the velocity curve, kept
// equal to the parameters and the configuration they are made of.
//
// Lives on the UI thread with its owner.

#include "nucleo/base/json.h"
#include "nucleo/base/observavel.h"
#include "nucleo/estado/partes.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nucleo {

class Configuracao;
class PortaMotor;
class Relogio;

// The routing of notes over the layers, read for every note: a copy of the
// parameters it is made of.
struct RotaMidi {
    struct Camada {
        bool ligada = false;
        std::array<bool, 3> zonas{true, true, true};  // low, middle, high
        int canal = 0;                                // 1..16; 0 = every channel
        int oitava = 0;
    };
    double split1 = 0, split2 = 0;
    int transposicao = 0, oitava = 0;
    std::array<Camada, kCamadasComCanal> camadas{};  // by Camada

    // 0, 1 or 2 by the split points.
    int zona(int nota) const { return nota < split1 ? 0 : nota >= split2 ? 2 : 1; }
};

// What MIDI does to the parameters and the sound of its owner.
class AcoesMidi {
public:
    // The holder of a parameter, to read it and to hear it change; a key not
    // in the table throws std::out_of_range.
    virtual const Observavel<double> &parametro(std::string_view chave) = 0;
    // A parameter changed as any other change (held to its range, saved unless salvar is false).
    virtual void definir(std::string_view chave, double valor, bool salvar) = 0;
    // The panic button's: all sound off, the pad too.
    virtual void panico() = 0;
    // Every layer silenced; the pad sounds on.
    virtual void silenciar() = 0;
    // The bend or the wheel moved: the engine's tuning or wheel target again.
    virtual void afinar() = 0;
    virtual void aplicarRoda() = 0;

protected:
    ~AcoesMidi() = default;
};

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
    // clock and the echo of our own MIDI out. acoes and cfg must outlive it.
    InterpreteMidi(AcoesMidi &acoes, Configuracao &cfg, PortaMotor &porta, Relogio &relogio);
    InterpreteMidi(const InterpreteMidi &) = delete;
    InterpreteMidi &operator=(const InterpreteMidi &) = delete;

    // Not owned; until they are handed in, a program change or a program
    // command stops here.
    void definirComandos(ComandosDePrograma *comandos) { comandos_ = comandos; }
    // The routing as the next note reads it.
    const RotaMidi &rota() const { return rota_; }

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

    // Pitch bend -1..1 and modulation wheel 0..1, read by the owner's tuning and wheel.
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
    // Keeps the routing and the velocity curve equal to what they are made of.
    void _acompanhar();
    void _lerCurva();

    AcoesMidi &acoes_;
    Configuracao &cfg_;
    PortaMotor &porta_;
    Relogio &relogio_;
    ComandosDePrograma *comandos_ = nullptr;
    // The context of the connections that keep the copies: they go with it.
    QObject vivo_;
    RotaMidi rota_;
    // The velocity curve's configuration ("curvaVel", "velFixa", "velSuave", "velForte").
    struct Curva {
        int tipo = 1, fixa = 100;
        double suave = 0, forte = 0;
    } curva_;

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
