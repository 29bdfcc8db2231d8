#pragma once

// Estado: the app's central state. One instance for the whole run (Estado::i),
// living on the UI thread. It holds the current value of every parameter,
// the slots, programs, setlist, setups and configuration, forwards every
// change the engine must know, and saves what must survive a restart.
//
// Slot loading, program operations and MIDI handling build on this class in
// their own files.

#include "nucleo/json.h"
#include "nucleo/observavel.h"
#include "nucleo/params.h"
#include "nucleo/presets.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nucleo {

class ArmazemPreferencias;

// What a slot shows.
struct SlotInfo {
    std::string ref;  // instrument reference, "" = none
    std::string nome = "—";
    std::string detalhe;
    bool carregando = false;
    double progresso = 0;
    std::optional<std::string> erro;
    bool operator==(const SlotInfo &) const = default;
};

class Estado {
public:
    static Estado &i();

    // A fresh state with every default (the app uses Estado::i; tests make their own).
    Estado();
    Estado(const Estado &) = delete;
    Estado &operator=(const Estado &) = delete;

    // ---- Parameters (a key not in the table throws std::out_of_range) ----
    Observavel<double> &n(std::string_view chave);
    double v(std::string_view chave) const;
    bool on(std::string_view chave) const { return v(chave) > 0.5; }
    double norm(std::string_view chave) const;
    // The one way to change a parameter: limits, step, split guard; NaN is ignored.
    void set(std::string_view chave, double valor, bool salvar = true);
    void setNorm(std::string_view chave, double x);
    void restaurar(std::string_view chave);
    void alternar(std::string_view chave);

    // Keys that belong to the stage set-up, not to a program.
    static bool ehGlobal(std::string_view chave);

    // ---- Engine application ----
    void sincronizar();

    // ---- Current sound against the current program ----
    // Key -> value of every parameter away from its default (programa: no global keys).
    MapaParams capturar(bool programa = false) const;
    // The program or setup with this id, or null.
    const Preset *preset(std::string_view id) const;
    // Whether an external MIDI clock drives the tempo: a tick less than 1 s ago.
    bool relogioAtivo() const;

    // ---- Lid cut-offs follow the piano instrument ----
    void aplicarTampaDoTimbre(const std::string &ref);

    // ---- Configuration ----
    void salvarCfg();
    void definirIdioma(const std::string &codigo);
    // Typed reads of "cfg": a value of the wrong type (or a non-finite number)
    // gives the key's default.
    bool cfgBool(std::string_view chave) const;
    double cfgNumero(std::string_view chave) const;
    int cfgInt(std::string_view chave) const;  // saturates
    std::string cfgTexto(std::string_view chave) const;
    // The configured audio block in frames, held to a range the engine can use.
    int blocoAudio() const;
    static Json cfgPadrao();

    // ---- Saved state ----
    void definirPreferencias(ArmazemPreferencias *prefs);  // not owned; null = nothing stored
    std::optional<std::string> lerPref(const std::string &chave) const;
    void gravarPref(const std::string &chave, const std::string &texto) const;
    // Restores everything at start-up; returns the five slot references to load.
    std::array<std::string, 5> restaurarSalvo();
    void salvarAgora();
    // At quit: writes a pending save and syncs the store.
    void encerrar();
    // Writes "presets", "setlist", "setups" and "extrasFabrica".
    void _salvarPresets();
    void _agendarSalvar();
    bool salvamentoPendente() const { return timerSalvar_.isActive(); }

    static constexpr std::chrono::milliseconds atrasoSalvar{800};

    // ---- MIDI input (estado_midi.cpp) ----
    // One incoming message; anything malformed is ignored.
    void mensagem(const std::vector<std::uint8_t> &bytes);
    // Also played by the on-screen keyboard (channel 0) and the library's test chord (channel 15).
    void noteOn(int canal, int nota, int vel);
    void noteOff(int canal, int nota);
    int zona(int nota) const;       // 0, 1 or 2 by the split points
    int velocidade(int vel) const;  // what the engine gets, 1..127
    void iniciarCalibracao();
    void zerarCalibracao();
    void cancelarCalibracao();
    bool calibrado() const;
    void controle(int canal, int cc, int valor);
    void pitchBend(int valor);  // 0..16383
    void programa(int canal, int programa);
    void tickRelogio();
    void panico();
    // Arms learning for alvo, or disarms it when it is armed; the armed target.
    std::optional<std::string> aprender(const std::string &alvo);
    void esquecerAlvo(const std::string &alvo);
    const Json &mapa() const;
    std::optional<Json> mapaDe(const std::string &alvo) const;
    void canalDoMapa(const std::string &alvo, int canal);
    // Command key -> translated label, in menu order.
    static std::vector<std::pair<std::string, std::string>> acoes();
    void executarAcao(const std::string &acao);
    int presasNoSostenuto() const { return static_cast<int>(adiadasSostenuto.size()); }

    // Keys of soando: incoming note + 128 × channel. Values: (layer, engine note) pairs, flat.
    std::map<int, std::vector<int>> soando;
    std::array<std::uint8_t, 128> presas{};  // incoming velocity of each held key, 0 = up
    Contador contadorPresas;
    Contador contadorEntrada;
    Contador contadorSaida;
    std::deque<std::string> linhasMonitor;  // last 60, oldest first
    Observavel<int> aprendendoSplit{0};
    Observavel<int> passoCalibracao{0};
    Observavel<std::string> msgCalibracao;
    std::vector<int> amostrasLeves, amostrasFortes;

    struct UltimoCC {
        int cc = 0, ch = 1, valor = 0;
        bool operator==(const UltimoCC &) const = default;
    };
    struct Retomada {  // soft takeover of one mapped target
        std::optional<int> cc;
        std::optional<double> valor;
    };
    Observavel<std::optional<std::string>> alvoAprendendo;
    Observavel<std::optional<UltimoCC>> ultimoCC;
    std::map<std::string, Retomada> pickupAlvos;
    std::array<std::uint8_t, 128> valoresCC{};
    int ultimoSustain = 0;
    bool sostenutoAtivo = false;
    std::set<int> presasSostenuto;
    std::vector<std::pair<int, std::vector<int>>> adiadasSostenuto;  // in the order they were held back
    std::deque<std::int64_t> ticksRelogio;
    std::int64_t contadorTicks = 0;
    std::int64_t ultimaSaidaMidi = -1'000'000'000;
    // MIDI-out sender, installed by Midi.
    std::function<void(const std::vector<std::uint8_t> &)> enviarMidi = [](const std::vector<std::uint8_t> &) {};
    // Microseconds of a monotonic stopwatch (tests feed their own times).
    static std::int64_t _cronometro();
    std::function<std::int64_t()> cronometro = &Estado::_cronometro;

    // Program operations, built on this class elsewhere; until then a program
    // change or a setup command stops here.
    std::function<void(int numero)> carregarProgramaMidi = [](int) {};
    std::function<void(int delta)> passoPrograma = [](int) {};
    std::function<void(int indice)> chamarSetupMidi = [](int) {};

    void _ligarNota(int chave, int nota, int vel, int canal);
    void _notaDeCalibracao(int vel);
    void _atividade(std::string linha);
    void _sustain(int nivel);
    void _sostenuto(bool baixo);
    void _aplicarMapa(const std::string &alvo, int valor);

    // ---- Members ----
    bool motorLigado = false;
    // Slots 0 piano, 1 sample, 2 synth layer A, 3 synth layer B, 4 organ samples
    // (a function: "slots" is a Qt keyword).
    Observavel<SlotInfo> &slot(std::size_t i) { return slots_.at(i); }
    const Observavel<SlotInfo> &slot(std::size_t i) const { return slots_.at(i); }
    std::vector<Preset> presets = presets::presetsDeFabrica();
    std::vector<std::string> setlist;
    std::array<std::optional<Preset>, 10> setups;
    Observavel<std::string> presetAtual{"f01"};
    Observavel<bool> editado{false};
    bool aplicando = false;
    bool seamlessAtivo = false;
    Contador contadorCfg;
    Json cfg = cfgPadrao();
    Observavel<bool> telaTravada{false};
    double bendAtual = 0;  // pitch bend -1..1
    double rodaAtual = 0;  // modulation wheel 0..1
    bool aplicandoTampa = false;

    // The piano instrument's saved edits (provided by the sound library).
    std::function<Json(const std::string &ref)> edicoes = [](const std::string &) { return Json::object(); };
    std::function<void(const std::string &ref, const Json &edicoes)> salvarEdicoes = [](const std::string &,
                                                                                        const Json &) {};

    void _paraNucleo(const Param &p, double valor);
    void _aplicarRoda();
    void _afinar();
    void _conferir();
    void _gravarNoTimbre(std::string_view chave, double valor);

private:
    void restaurarCfg();
    void restaurarProgramas();
    void restaurarExtras();
    void restaurarSetups();
    std::array<std::string, 5> restaurarUltimo();
    // Keeps stored text that could not be read fully before anything overwrites it.
    void guardarDanificado(const std::string &chave, const std::string &texto) const;

    std::array<Observavel<SlotInfo>, 5> slots_;
    std::deque<Observavel<double>> valores_;  // in table order
    ArmazemPreferencias *prefs_ = nullptr;
    QTimer timerSalvar_;
};

}  // namespace nucleo
