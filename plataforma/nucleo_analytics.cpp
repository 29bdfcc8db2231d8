// Analytics back end. Our client needs no set-up of its own, so there is
// nothing to initialise.
#include "plataforma/plataforma.h"

namespace {

class NucleoLocal final : public nucleo::NucleoAnalytics {
public:
    bool inicializar() override { return true; }
};

}  // namespace

std::unique_ptr<nucleo::NucleoAnalytics> plataforma::nucleoAnalytics() { return std::make_unique<NucleoLocal>(); }
