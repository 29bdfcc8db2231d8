#pragma once
// The MIDI device service: devices seen by the system and the app's own
// virtual port.
#include <string>
#include <vector>

struct DispositivoMidi {
    std::string id;    // stable across runs
    std::string nome;  // may be empty
};

class DispositivosMidi {
public:
    virtual ~DispositivosMidi() = default;
    virtual std::vector<DispositivoMidi> listar() = 0;
};
