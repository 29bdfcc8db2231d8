/*
 * Adds drag deltas to an unsnapped position, restarting from the parameter when its value was
 * changed elsewhere.
 */
#include "ui/controles/arrasto.h"

#include <algorithm>

#include "nucleo/estado/estado.h"

namespace controles {

void Arrasto::mover(nucleo::Estado &estado, std::string_view chave, double delta) {
    const double p = estado.norm(chave);
    if (p != escrito) gesto = p;
    gesto = std::clamp(gesto + delta, 0.0, 1.0);
    estado.setNorm(chave, gesto);
    // Read back because the write may snap: if 0.3 is stored as 0.25, comparing with 0.3 would
    // restart the gesture.
    escrito = estado.norm(chave);
}

}  // namespace controles
