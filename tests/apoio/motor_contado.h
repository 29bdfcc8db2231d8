#pragma once

// The real engine (linked in) behind the binding, counting the samples and
// instruments that are alive, so tests can prove no load leaks a handle; the
// other calls (notes, parameters) reach it as they are.

#include "nativo/motor_ffi.h"

#include <atomic>
#include <vector>

namespace apoio {

class MotorContado {
public:
    // Starts a fresh engine in external-render mode.
    explicit MotorContado(int taxa = 48000);
    ~MotorContado();
    MotorContado(const MotorContado &) = delete;
    MotorContado &operator=(const MotorContado &) = delete;

    static int samplesVivos();
    static int instrumentosVivos();
    static int decodificacoes();  // se_sample_decode calls, from any thread
    // The region records and curve count of the last instrument created.
    static const std::vector<SeRegion> &regioesCriadas();
    static int curvasCriadas();
    // Frees every live instrument and sample the counters know of.
    static void liberarTudo();

private:
    nativo::Funcoes tabela_;
};

}  // namespace apoio
