// Keep-awake switch. Until the screen-saver inhibit over D-Bus exists it
// does nothing, as it does where there is no session bus.
#include "plataforma/plataforma.h"

namespace {

class TelaAcesaNula final : public nucleo::TelaAcesa {
public:
    void manterAcesa(bool) override {}
};

}  // namespace

std::unique_ptr<nucleo::TelaAcesa> plataforma::telaAcesa() { return std::make_unique<TelaAcesaNula>(); }
