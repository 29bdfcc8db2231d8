// Bluetooth LE central. Until the QtBluetooth layer exists the radio is
// reported as unsupported and scanning does nothing.
#include "plataforma/plataforma.h"

namespace {

class SemBluetooth final : public CentralBluetooth {
public:
    RadioBluetooth radio() override { return RadioBluetooth::semSuporte; }
    void procurar(bool) override {}
};

}  // namespace

std::unique_ptr<CentralBluetooth> plataforma::bluetooth() { return std::make_unique<SemBluetooth>(); }
