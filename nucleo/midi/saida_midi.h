#pragma once

// Where the app's own MIDI messages go out (the MIDI device service), as the
// state sees it.

#include <cstdint>
#include <vector>

namespace nucleo {

class SaidaMidi {
public:
    // One message to every chosen output.
    virtual void enviar(const std::vector<std::uint8_t> &bytes) = 0;

protected:
    ~SaidaMidi() = default;
};

}  // namespace nucleo
