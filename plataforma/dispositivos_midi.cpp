// MIDI devices. Until the ALSA sequencer layer exists no device is seen.
#include "plataforma/plataforma.h"

namespace {

class SemDispositivos final : public DispositivosMidi {
public:
    std::vector<DispositivoMidi> listar() override { return {}; }
};

}  // namespace

std::unique_ptr<DispositivosMidi> plataforma::dispositivosMidi() { return std::make_unique<SemDispositivos>(); }
