#pragma once
// Usage analytics: the client that records, and the back end it needs
// initialised first. Failures never reach the caller.
#include <map>
#include <string>
#include <variant>

namespace nucleo {

using ParametrosAnalytics = std::map<std::string, std::variant<std::string, double>>;

class ClienteAnalytics {
public:
    virtual ~ClienteAnalytics() = default;
    virtual void definirConsentimento(bool concedido) = 0;
    virtual void definirColeta(bool ligada) = 0;
    virtual void evento(const std::string &nome, const ParametrosAnalytics &parametros) = 0;
    virtual void tela(const std::string &nome, const std::string &classe) = 0;
    virtual void propriedade(const std::string &nome, const std::string &valor) = 0;
};

class NucleoAnalytics {
public:
    virtual ~NucleoAnalytics() = default;
    // False when analytics cannot run on this machine.
    virtual bool inicializar() = 0;
};

}  // namespace nucleo
