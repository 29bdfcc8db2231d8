#pragma once

// Estado: the app's central state. One instance for the whole run (Estado::i),
// living on the UI thread. It holds the current value of every parameter,
// the slots, programs, setlist, setups and configuration, forwards every
// change the engine must know, and saves what must survive a restart.
//
// MIDI input is interpreted by its own class (InterpreteMidi, owned here);
// slot loading and program operations build on this class in their own files.

#include "nucleo/interprete_midi.h"
#include "nucleo/json.h"
#include "nucleo/observavel.h"
#include "nucleo/params.h"
#include "nucleo/presets.h"
#include "nucleo/relogio.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nucleo {

class ArmazemPreferencias;
class Biblioteca;
class Midi;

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

    // A fresh state with every default (the app uses Estado::i; tests make their own);
    // relogio's stopwatch times the MIDI clock.
    explicit Estado(Relogio &relogio = Relogio::doSistema());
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
    int zona(int nota) const;  // 0, 1 or 2 by the split points

    // Keys that belong to the stage set-up, not to a program.
    static bool ehGlobal(std::string_view chave);

    // ---- Engine application ----
    void sincronizar();

    // ---- Current sound against the current program ----
    // Key -> value of every parameter away from its default (programa: no global keys).
    MapaParams capturar(bool programa = false) const;
    // The program or setup with this id, or null.
    const Preset *preset(std::string_view id) const;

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
    bool salvamentoPendente() const { return timerSalvar_.isActive(); }

    static constexpr std::chrono::milliseconds atrasoSalvar{800};

    // ---- MIDI ----
    // The interpreter of MIDI input, with what the screens show of it; the
    // entry points below hand their calls to it.
    InterpreteMidi &midi() { return midi_; }
    const InterpreteMidi &midi() const { return midi_; }
    void mensagem(const std::vector<std::uint8_t> &bytes) { midi_.mensagem(bytes); }
    void noteOn(int canal, int nota, int vel) { midi_.noteOn(canal, nota, vel); }
    void noteOff(int canal, int nota) { midi_.noteOff(canal, nota); }
    int velocidade(int vel) const { return midi_.velocidade(vel); }
    void iniciarCalibracao() { midi_.iniciarCalibracao(); }
    void zerarCalibracao() { midi_.zerarCalibracao(); }
    void cancelarCalibracao() { midi_.cancelarCalibracao(); }
    bool calibrado() const { return midi_.calibrado(); }
    void controle(int canal, int cc, int valor) { midi_.controle(canal, cc, valor); }
    void pitchBend(int valor) { midi_.pitchBend(valor); }
    void programa(int canal, int programa) { midi_.programa(canal, programa); }
    void tickRelogio() { midi_.tickRelogio(); }
    // Whether an external MIDI clock drives the tempo: a tick less than 1 s ago.
    bool relogioAtivo() const { return midi_.relogioAtivo(); }
    void panico() { midi_.panico(); }
    std::optional<std::string> aprender(const std::string &alvo) { return midi_.aprender(alvo); }
    void esquecerAlvo(const std::string &alvo) { midi_.esquecerAlvo(alvo); }
    const Json &mapa() const { return midi_.mapa(); }
    std::optional<Json> mapaDe(const std::string &alvo) const { return midi_.mapaDe(alvo); }
    void canalDoMapa(const std::string &alvo, int canal) { midi_.canalDoMapa(alvo, canal); }
    static std::vector<std::pair<std::string, std::string>> acoes() { return InterpreteMidi::acoes(); }
    void executarAcao(const std::string &acao) { midi_.executarAcao(acao); }
    int presasNoSostenuto() const { return midi_.presasNoSostenuto(); }
    // One message to the MIDI outputs; nothing before MIDI has started.
    void enviarMidi(const std::vector<std::uint8_t> &bytes) const;

    // ---- Handed in once by start-up (not owned) ----
    // The library keeps the piano instrument's lid cut-offs with its edits; without it they are not kept.
    void definirBiblioteca(Biblioteca *biblioteca) { biblioteca_ = biblioteca; }
    void definirSaidaMidi(Midi *midi) { saidaMidi_ = midi; }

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

    // The engine's wheel target and tuning from the parameters and MIDI's wheel and bend.
    void _aplicarRoda();
    void _afinar();
    // Recomputes the edited flag against the current program.
    void _conferir();

private:
    void _paraNucleo(const Param &p, double valor);
    void _agendarSalvar();
    // The saved edits of an instrument, from the library (empty without one).
    Json edicoesDe(const std::string &ref) const;
    void _gravarNoTimbre(std::string_view chave, double valor);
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
    Biblioteca *biblioteca_ = nullptr;
    Midi *saidaMidi_ = nullptr;
    QTimer timerSalvar_;
    bool aplicandoTampa = false;
    InterpreteMidi midi_;
};

}  // namespace nucleo
