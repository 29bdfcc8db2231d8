#pragma once
// The drag accumulator of a knob or fader: it keeps the unsnapped position a
// gesture has reached, so slow movements on a stepped parameter add up until
// they cross the next step instead of being lost to rounding at every event,
// and it picks up a value that something else (a controller, a program)
// changed between two movements.
#include <string_view>

namespace nucleo {
class Estado;
}

namespace controles {

struct Arrasto {
    double gesto = 0;     // unsnapped position of the gesture
    double escrito = -1;  // the parameter's position right after this last wrote it; -1: never

    // Moves the parameter by delta positions.
    void mover(nucleo::Estado &estado, std::string_view chave, double delta);
};

}  // namespace controles
