#pragma once

// Estado: the app's central state. One instance for the whole run (Estado::i),
// living on the UI thread. It holds the current value of every parameter,
// the slots, programs, setlist, setups and configuration, forwards every
// change the engine must know, and saves what must survive a restart.
//
// MIDI input is interpreted by its own class (InterpreteMidi, owned here and
// reached through midi()), which sees this state only through AcoesMidi; the
// pad and the MIDI outputs are reached through the small interfaces they
// register (PadDoEstado, SaidaMidi). Slot loading (estado_slots.cpp) and
// program operations (estado_programas.cpp) build on this class in their own
// files.

#include "nucleo/base/json.h"
#include "nucleo/base/lista_versionada.h"
#include "nucleo/base/observavel.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/estado/configuracao.h"
#include "nucleo/estado/indice_programas.h"
#include "nucleo/estado/params.h"
#include "nucleo/estado/partes.h"
#include "nucleo/estado/presets.h"
#include "nucleo/midi/interprete_midi.h"
#include "nucleo/midi/saida_midi.h"
#include "nucleo/motor/porta_motor.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nucleo {

class ArmazemPreferencias;
class Biblioteca;
struct ResultadoGravacao;
struct InstrumentoCarregado;

// What the state asks of the pad, which registers itself (Estado::definirPad).
class PadDoEstado {
public:
    // Panic: silent at once, and off.
    virtual void parar() = 0;
    // After the engine's panic silenced every part: an on pad sounds its chord again.
    virtual void reatacar() = 0;
    // Everything again into an engine whose instruments were put back.
    virtual void sincronizar() = 0;
    // The pad's instrument, which the library must keep loaded.
    virtual std::string ref() const = 0;

protected:
    ~PadDoEstado() = default;
};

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

    // ---- Instrument slots ----
    // Loads ref into a Slot; a newer call for the slot supersedes this one.
    // Finishes when the load has ended (loaded, failed or superseded); never fails.
    Tarefa<void> definirInstrumento(int slot, std::string ref, bool ajustarRelease = false);
    // Every slot again into an engine that came up late, then the pad.
    void recolocarInstrumentos();
    // The references the library must keep loaded: the slots', the pad's and
    // whatever the engine's slots still play.
    std::set<std::string> _refsEmUso() const;
    // Loads the instruments of the setups and the setlist into the library, one at a time.
    Tarefa<void> preCarregar();
    // Setup 0..9 exists and each of its instruments is loaded.
    bool setupPronto(int indice) const;

    // ---- Programs, setlist, setups and A/B ----
    static std::optional<int> indiceSetup(std::string_view id);  // "s1".."s10" -> 0..9
    static std::string idSetup(int indice);
    // The programs stepping walks, the setlist's or all when it is empty: how
    // many, and the one at a position.
    std::size_t quantosAtivos() const;
    const Preset &ativo(std::size_t posicao) const;
    std::string rotuloPreset() const;
    Tarefa<void> aplicarPreset(std::string id, bool midiOut = true);
    Tarefa<void> voltarAoSalvo();
    void passo(int delta);
    Tarefa<void> chamarSetup(int indice);
    Tarefa<void> alternarAB();
    Preset salvarComo(const std::string &nome, bool naSetlist = false);
    void sobrescrever(const std::string &id, const std::optional<std::string> &nome = std::nullopt);
    void apagarPreset(const std::string &id);
    void renomear(const std::string &id, const std::string &nome);
    void definirNotas(const std::string &id, const std::string &texto);
    void definirMidiOut(const std::string &id, const std::vector<MensagemMidi> &mensagens);
    void naSetlist(const std::string &id, bool sim);
    void moverNaSetlist(int de, int para);
    // Empties the setlist with one save.
    void limparSetlist();
    // None for a place outside 0..9.
    std::optional<Preset> salvarSetup(int indice, const std::string &nome);
    void limparSetup(int indice);
    void renomearSetup(int indice, const std::string &nome);
    std::vector<std::string> favoritos() const;
    bool favorito(const std::string &ref) const;
    void alternarFavorito(const std::string &ref);

    // ---- Lid cut-offs follow the piano instrument ----
    void aplicarTampaDoTimbre(const std::string &ref);

    // ---- Configuration (read and changed through cfg) ----
    // Writes "cfg" at once; screens that show the configuration follow contadorCfg.
    void salvarCfg();
    void definirIdioma(const std::string &codigo);
    // The configured audio block in frames, held to a range the engine can use.
    int blocoAudio() const;

    // ---- Saved state ----
    void definirPreferencias(ArmazemPreferencias *prefs);  // not owned; null = nothing stored
    std::optional<std::string> lerPref(const std::string &chave) const;
    void gravarPref(const std::string &chave, const std::string &texto) const;
    // Restores everything at start-up; returns the five slot references to load.
    RefsDosSlots restaurarSalvo();
    void salvarAgora();
    // At quit: runs antesDeEncerrar, writes a pending save and syncs the store.
    void encerrar();
    // What must not be kept as it stands goes back here, before the last save.
    std::function<void()> antesDeEncerrar;
    // Writes "presets", "setlist", "setups" and "extrasFabrica".
    void _salvarPresets();
    // The program or setup with this id, to change it in place: its text is
    // made again at the next save.
    Preset *_paraMudar(const std::string &id);
    // The last write's failure; none once a write went through.
    Observavel<std::optional<std::string>> erroAoGravar;
    // Counts failed writes, so each one is told.
    Contador falhasAoGravar;
    // The keys under which the last restore kept stored texts it could not read fully.
    std::vector<std::string> copiasDanificadas;
    // Where the store keeps its texts ("" when not in a file).
    std::string ondeSalvo() const;
    bool salvamentoPendente() const { return timerSalvar_ != nullptr; }

    static constexpr std::chrono::milliseconds atrasoSalvar{800};

    // ---- MIDI ----
    // The interpreter of MIDI input, with what the screens show of it: MIDI
    // input, the on-screen keyboard and the settings call it directly.
    InterpreteMidi &midi() { return midi_; }
    const InterpreteMidi &midi() const { return midi_; }
    // All sound off: the panic button, its action and CC 120. Stops the pad.
    void panico();
    // The layers silenced (all notes off, a program change without seamless
    // switching): the pad stays on and strikes its chord again.
    void silenciar();
    // One message to the MIDI outputs; nothing before MIDI has started.
    void enviarMidi(const std::vector<std::uint8_t> &bytes) const;

    // ---- Handed in once by start-up (not owned) ----
    // The library keeps the piano instrument's lid cut-offs with its edits; without it they are not kept.
    void definirBiblioteca(Biblioteca *biblioteca) { biblioteca_ = biblioteca; }
    void definirSaidaMidi(SaidaMidi *midi) { saidaMidi_ = midi; }
    // The pad registers itself; null when it goes.
    void definirPad(PadDoEstado *pad) { pad_ = pad; }

    // Usage events for analytics (start-up wires them in; none before).
    struct Uso {
        std::function<void(const std::string &nome, const Json &parametros)> evento = [](const std::string &,
                                                                                         const Json &) {};
        // The user chose ref for a slot.
        std::function<void(int slot, const std::string &ref)> timbre = [](int, const std::string &) {};
    };
    Uso uso;

    // The play path's door to the engine; Motor tells it when the engine runs.
    PortaMotor &porta() { return porta_; }

    // ---- Members ----
    // What a Slot shows (a function: "slots" is a Qt keyword).
    Observavel<SlotInfo> &slot(std::size_t i) { return slots_.at(i); }
    const Observavel<SlotInfo> &slot(std::size_t i) const { return slots_.at(i); }
    ListaVersionada<Preset> presets{presets::presetsDeFabrica()};
    ListaVersionada<std::string> setlist;
    std::array<std::optional<Preset>, 10> setups;
    Observavel<std::string> presetAtual{"f01"};
    Observavel<bool> editado{false};
    Observavel<bool> comparando{false};
    // While comparing: the edited sound put aside.
    struct SomGuardado {
        MapaParams params;
        RefsDosSlots refs;
    };
    std::optional<SomGuardado> guardadoAB;
    // Load requests per slot; only the newest may change its slot.
    std::array<std::uint64_t, kSlots> geracoes{};
    bool aplicando = false;
    bool seamlessAtivo = false;
    Contador contadorCfg;
    // A change is stored here and "poly" goes to the engine at once.
    Configuracao cfg{{.salvar = [this] { salvarCfg(); }, .motor = [this] { sincronizar(); }}};
    Observavel<bool> telaTravada{false};

    // Recomputes the edited flag against the current program.
    void _conferir();
    Tarefa<void> _aplicarEstado(MapaParams valores, RefsDosSlots refs, bool seamless);
    void _enviarMidiOut(const Preset &p);

private:
    void _paraNucleo(const Param &p, double valor);
    // The engine's wheel target and tuning from the parameters and MIDI's wheel and bend.
    void _aplicarRoda();
    void _afinar();
    void _agendarSalvar();
    void salvarDepois(std::chrono::milliseconds espera);
    // The saved edits of an instrument, from the library (empty without one).
    Json edicoesDe(const std::string &ref) const;
    void _gravarNoTimbre(std::string_view chave, double valor);
    // Keeps the whole store aside when a damaged name hides the programs.
    void conferirNomes();
    void restaurarCfg();
    void restaurarProgramas();
    void restaurarExtras();
    void restaurarSetups();
    RefsDosSlots restaurarUltimo();
    RefsDosSlots refsDosSlots() const;
    void _porNoSlot(int slot, const std::shared_ptr<InstrumentoCarregado> &inst);
    void _esvaziarNoMotor(int slot);
    // Keeps stored text that could not be read fully, beside every earlier copy.
    void guardarDanificado(const std::string &chave, const std::string &texto);
    void _aoGravar(const ResultadoGravacao &r);
    void _largarComparacao(const std::string &id);
    // The programs' positions, built again after a change of either list.
    const IndiceProgramas &indice() const;
    // A player's change of the setlist: the one stored is no longer kept.
    std::vector<std::string> &mudarSetlist();

    std::array<Observavel<SlotInfo>, kSlots> slots_;
    mutable IndiceProgramas indice_;
    // The stored setlist while some of its programs could not be read: it is
    // written back as it was until the player changes the setlist.
    std::optional<std::vector<std::string>> setlistGuardada_;
    bool programasRenovados_ = false;
    // Each user program's stored text, made again only when the program changed.
    struct TextoPrograma {
        Preset programa;
        std::shared_ptr<const std::string> texto;
        std::uint64_t vez = 0;
        std::size_t lugar = 0;  // in the stored list
    };
    using TextosEmOrdem = std::vector<std::shared_ptr<const std::string>>;
    // Looks at every program: after the list itself changed.
    void _refazerTextos();
    // Makes again only the texts of the programs handed out for change.
    void _atualizarTextos();
    std::unordered_map<std::string, TextoPrograma> textosProgramas_;
    std::uint64_t vezDosTextos_ = 0;
    // What the texts were made from: the list's version (none: look at every
    // program), the texts in the list's order, shared with the store's worker
    // until it has written them, and where the factory programs stand.
    std::optional<std::uint64_t> versaoDosTextos_;
    std::shared_ptr<TextosEmOrdem> textosEmOrdem_ = std::make_shared<TextosEmOrdem>();
    std::vector<std::size_t> lugaresFabrica_;
    std::unordered_set<std::string> programasMudados_;
    std::deque<Observavel<double>> valores_;  // in table order
    ArmazemPreferencias *prefs_ = nullptr;
    Biblioteca *biblioteca_ = nullptr;
    SaidaMidi *saidaMidi_ = nullptr;
    PadDoEstado *pad_ = nullptr;
    Relogio &relogio_;
    // What each engine slot plays: a failed load leaves the earlier one there.
    std::array<std::shared_ptr<InstrumentoCarregado>, kSlots> noMotor_;
    // MIDI's program commands, into the operations here.
    class Comandos final : public ComandosDePrograma {
    public:
        explicit Comandos(Estado &e) : e_(e) {}
        void carregarProgramaMidi(int numero) override;
        void passo(int delta) override { e_.passo(delta); }
        void chamarSetup(int indice) override;

    private:
        Estado &e_;
    };
    Comandos comandos_{*this};
    // What MIDI does to the parameters and the sound here.
    class ParaMidi final : public AcoesMidi {
    public:
        explicit ParaMidi(Estado &e) : e_(e) {}
        const Observavel<double> &parametro(std::string_view chave) override { return e_.n(chave); }
        void definir(std::string_view chave, double valor, bool salvar) override { e_.set(chave, valor, salvar); }
        void panico() override { e_.panico(); }
        void silenciar() override { e_.silenciar(); }
        void afinar() override { e_._afinar(); }
        void aplicarRoda() override { e_._aplicarRoda(); }

    private:
        Estado &e_;
    };
    ParaMidi paraMidi_{*this};
    QObject vida_;  // the app's quit reaches the state only while it lives
    std::unique_ptr<Temporizador> timerSalvar_;
    std::int64_t mudouUs_ = 0;  // the last change to save, on relogio_'s stopwatch
    bool aplicandoTampa = false;
    PortaMotor porta_;
    InterpreteMidi midi_;
};

}  // namespace nucleo
