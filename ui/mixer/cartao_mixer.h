#pragma once
// The card "MIXER & CONTROL ASSIGN": nine strips (fader, on switch and MIDI
// channel of each engine, master and the two effect returns), an assign
// button on every fader and switch, the last controller received, the two
// options for unassigned and assigned controllers, the map list and the
// commands a keyboard's buttons can call. Each piece follows its own
// holders: the banner the learn target, the options and the list the
// configuration.
#include <QRgb>
#include <QWidget>
#include <array>

#include "nucleo/estado/partes.h"

namespace mixer {

inline constexpr int semSlot = -1;

struct Faixa {
    const char *nome;
    QRgb cor;
    const char *vol;
    const char *on;        // none: nullptr
    const char *ch;        // none: nullptr
    int slot;              // a nucleo::Slot, or semSlot
    const char *linha;     // the line without a slot
    bool traduzir = true;  // the line passes through the translation
};

inline constexpr std::array<Faixa, 9> faixas{{
    {"MASTER", 0xFFD32F2F, "master.volume", nullptr, nullptr, semSlot, "SAÍDA"},
    {"PIANO", 0xFFD32F2F, "piano.level", "piano.on", "piano.ch", nucleo::slotPiano, ""},
    {"SYNTH", 0xFF00E3FD, "synth.level", "synth.on", "synth.ch", semSlot, "OSC + CAMADAS"},
    {"SYNTH A", 0xFFFFBA38, "synth.la.vol", "synth.la.on", nullptr, nucleo::slotSynthA, ""},
    {"SYNTH B", 0xFFFFBA38, "synth.lb.vol", "synth.lb.on", nullptr, nucleo::slotSynthB, ""},
    {"SAMPLE", 0xFFFFDEAC, "sample.level", "sample.on", "sample.ch", nucleo::slotSample, ""},
    {"ORGAN", 0xFFFFBA38, "organ.level", "organ.on", "organ.ch", semSlot, "TONEWHEEL B3", false},
    {"REVERB", 0xFFBDF4FF, "rev.mix", "rev.on", nullptr, semSlot, "EFEITO"},
    {"DELAY", 0xFFBDF4FF, "fx2.mix", "fx2.on", nullptr, semSlot, "EFEITO"},
}};

class CartaoMixer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int larguraFaixa = 108;
    static constexpr int larguraComando = 236;

    explicit CartaoMixer(QWidget *parent = nullptr);
};

}  // namespace mixer
