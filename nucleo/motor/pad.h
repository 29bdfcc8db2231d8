#pragma once

// Pad: the sustained chord drone the app plays by itself on the pad part:
// root, fifth and octave or ninth of a chosen key, faded in and out, on an
// instrument of its own. Changing the chord while it sounds crossfades;
// program changes leave it alone; panic stops it. Its settings live in the
// configuration map "pad"; it is always off after a launch.
//
// One instance on the UI thread (Pad::i); tests make their own.

#include "nucleo/base/json.h"
#include "nucleo/base/observavel.h"
#include "nucleo/base/relogio.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/estado/estado.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nucleo {

class Biblioteca;

class Pad final : public PadDoEstado {
public:
    static Pad &i();
    // Registers itself with estado (panic and the engine's restart reach it).
    Pad(Estado &estado, Biblioteca &biblioteca, Relogio &relogio = Relogio::doSistema());
    ~Pad();
    Pad(const Pad &) = delete;
    Pad &operator=(const Pad &) = delete;

    // ---- Settings, read with their defaults and limits ----
    bool ligado() const;
    std::string voz() const;  // kVozOitava or kVozNona
    int oitava() const;       // -2..1
    int tom() const;          // 0..11
    std::string nomeTom() const;
    double fade() const;    // seconds, 0.3..10
    double volume() const;  // dB, -40..6
    std::string ref() const override;
    // The chord as three note numbers.
    std::array<int, 3> notas() const;

    // ---- Playing ----
    void alternar();
    void ligar();
    void desligar();
    void definirTom(int tom);
    void definirOitava(int oitava);
    void definirVoz(const std::string &voz);
    void definirFade(double segundos);
    void definirVolume(double db);
    Tarefa<void> definirTimbre(const std::string &ref);

    // At start-up: off, and the timbre loaded.
    Tarefa<void> restaurar();
    // What the state asks of it (PadDoEstado): the engine's restart, panic and silencing.
    void sincronizar() override;
    void parar() override;
    void reatacar() override;
    Tarefa<void> carregarTimbre();

    // ---- What the screens show ----
    Contador contadorPad;
    Observavel<SlotInfo> timbre;
    const std::vector<int> &notasSoando() const { return notasSoando_; }

    // The keys' names, by key 0..11.
    static constexpr std::array<const char *, 12> kNomesTom{"C",  "C#", "D",  "D#", "E",  "F",
                                                            "F#", "G",  "G#", "A",  "A#", "B"};
    // The chord's voicings as the settings store them: root, fifth and octave;
    // root, fifth and ninth.
    static constexpr const char *kVozOitava = "158";
    static constexpr const char *kVozNona = "159";
    static constexpr std::array<const char *, 2> kVozes{kVozOitava, kVozNona};
    static constexpr int kVelocidade = 96;
    static constexpr int kTrocaMs = 250;  // a crossfade's leaving notes end after this

private:
    const Json *valor(const char *chave) const;
    // One setting into the stored map, saved; _gravar also tells the pad's screens.
    void _guardar(const char *chave, Json v);
    void _gravar(const char *chave, Json v);
    void _tocar(const std::vector<int> &notas);
    void _soltar();
    void _retocar();
    // Calls f once after ms; the mark cancels it (timers_.erase).
    std::uint64_t umaVez(int ms, std::function<void()> f);
    void cancelarSoltura();
    void porNoMotor(const std::shared_ptr<InstrumentoCarregado> &inst);
    // Hands an instance back to the library once neither the pad nor its part holds it.
    void largar(const std::shared_ptr<InstrumentoCarregado> &inst);

    Estado &estado_;
    PortaMotor &porta_;
    Biblioteca &bib_;
    Relogio &relogio_;
    std::vector<int> notasSoando_;
    std::uint64_t geracao_ = 0;
    // A load can end after the pad is gone; it looks here before touching it.
    std::shared_ptr<char> vida_ = std::make_shared<char>();
    // The loaded timbre: an instance of its own, so looping it leaves the
    // slots' copy of the same instrument alone.
    std::shared_ptr<InstrumentoCarregado> instrumento_;
    // What the pad part plays (a failed load leaves the earlier one there).
    std::shared_ptr<InstrumentoCarregado> noMotor_;
    // Pending one-shot timers by mark; the release after switching off has its own.
    std::map<std::uint64_t, std::unique_ptr<Temporizador>> timers_;
    std::uint64_t proximaMarca_ = 0;
    std::uint64_t soltura_ = 0;  // mark of the pending release, 0 = none
};

}  // namespace nucleo
