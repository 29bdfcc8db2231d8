#pragma once
// The MIDI device service: devices seen by the system and the app's own
// virtual port.
#include <QString>
#include <vector>

struct DispositivoMidi {
    QString id;    // stable across runs
    QString nome;  // may be empty
};

class DispositivosMidi {
public:
    virtual ~DispositivosMidi() = default;
    virtual std::vector<DispositivoMidi> listar() = 0;
};
