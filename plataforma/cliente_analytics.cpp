// Usage analytics client. Until the endpoint client exists nothing is
// recorded or sent, which is also its behaviour with no endpoint set.
#include "plataforma/plataforma.h"

namespace {

class ClienteMudo final : public nucleo::ClienteAnalytics {
public:
    void definirConsentimento(bool) override {}
    void definirColeta(bool) override {}
    void evento(const std::string &, const nucleo::ParametrosAnalytics &) override {}
    void tela(const std::string &, const std::string &) override {}
    void propriedade(const std::string &, const std::string &) override {}
};

}  // namespace

std::unique_ptr<nucleo::ClienteAnalytics> plataforma::clienteAnalytics() { return std::make_unique<ClienteMudo>(); }
