#pragma once

// PortaMotor: the play path's one door to the engine. Everything that plays
// (MIDI input, the parameters, the slots, the pad) hands it plain numbers and
// it makes the engine call, or nothing while the engine is not running. It
// reads no state of the app; Motor, which owns the engine's life, tells it
// when the engine comes up and when it is gone.
//
// Lives on the UI thread with its callers.

#include <vector>

namespace nucleo {

class PortaMotor {
public:
    PortaMotor() = default;
    PortaMotor(const PortaMotor &) = delete;
    PortaMotor &operator=(const PortaMotor &) = delete;

    bool ligado() const { return ligado_; }
    // Motor's word on the engine's life.
    void ligar() { ligado_ = true; }
    void desligar() { ligado_ = false; }

    // ---- Each of these does nothing while the engine is off ----
    void param(int id, double valor);
    void notaOn(int camada, int nota, int vel);
    void notaOff(int camada, int nota);
    // (layer, note) pairs, flat, as the MIDI interpreter keeps what it sounded.
    void notasOff(const std::vector<int> &pares);
    void cc(int camada, int cc, int valor, int anterior);
    // Sustain 0..127 on every note layer, with the pedal-triggered regions of
    // the piano and sample instruments.
    void sustain(int nivel, int anterior);
    void roda(int mascara, double posicao);
    void afinacao(int camada, double cents);
    // instrumento 0 empties the part; false when the engine is off, so the
    // part still plays what it played.
    bool slot(int parte, int instrumento);
    // Every note and pedal of the note layers off at once.
    void panico();

private:
    bool ligado_ = false;
};

}  // namespace nucleo
