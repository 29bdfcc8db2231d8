/*
 * Hands notes, controllers, pedals and slots to the engine's C functions, and drops the call while
 * ligado_ is false. Values are passed on without range checks, so callers must keep them valid;
 * doubles are narrowed to float here.
 */
#include "nucleo/motor/porta_motor.h"

#include "nativo/motor_ffi.h"
#include "nucleo/midi/protocolo_midi.h"

#include <orvalis_engine.h>

namespace nucleo {

void PortaMotor::param(int id, double valor) {
    if (ligado_) nativo::se_param(id, static_cast<float>(valor));
}

void PortaMotor::notaOn(int camada, int nota, int vel) {
    if (ligado_) nativo::se_note_on(camada, nota, vel);
}

void PortaMotor::notaOff(int camada, int nota) {
    if (ligado_) nativo::se_note_off(camada, nota);
}

void PortaMotor::notasOff(const std::vector<int> &pares) {
    if (!ligado_) return;
    // Stepping by two with i + 1 in the test ignores an odd trailing element: five values release
    // two notes.
    for (std::size_t i = 0; i + 1 < pares.size(); i += 2) nativo::se_note_off(pares[i], pares[i + 1]);
}

void PortaMotor::cc(int camada, int cc, int valor, int anterior) {
    if (ligado_) nativo::se_cc(camada, cc, valor, anterior);
}

void PortaMotor::sustain(int nivel, int anterior) {
    if (!ligado_) return;
    // Relies on the layer constants being consecutive. The cast to double avoids integer division,
    // which would turn every half-pedal level into 0.
    for (int camada = SE_LAYER_PIANO; camada <= SE_LAYER_SAMPLE; ++camada)
        nativo::se_pedal_nivel(camada, static_cast<float>(double(nivel) / protocolo_midi::kValorMaximo));
    nativo::se_cc(SE_LAYER_PIANO, protocolo_midi::kCcSustain, nivel, anterior);
    nativo::se_cc(SE_LAYER_SAMPLE, protocolo_midi::kCcSustain, nivel, anterior);
}

void PortaMotor::roda(int mascara, double posicao) {
    if (ligado_) nativo::se_roda(mascara, static_cast<float>(posicao));
}

void PortaMotor::afinacao(int camada, double cents) {
    if (ligado_) nativo::se_afinacao(camada, static_cast<float>(cents));
}

bool PortaMotor::slot(int parte, int instrumento) {
    if (!ligado_) return false;
    // True means the request was passed on; the engine's own answer is not looked at.
    nativo::se_slot(parte, instrumento);
    return true;
}

void PortaMotor::panico() {
    if (!ligado_) return;
    nativo::se_panic(SE_PANIC_SILENCE);
    for (int camada = SE_LAYER_PIANO; camada <= SE_LAYER_SAMPLE; ++camada) nativo::se_pedal(camada, 0);
}

}  // namespace nucleo
