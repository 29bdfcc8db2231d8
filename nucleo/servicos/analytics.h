#pragma once
// Usage analytics: the client that records, and the back end it needs
// initialised first. Failures never reach the caller.
#include "nucleo/base/tarefa.h"

#include <map>
#include <string>
#include <variant>

namespace nucleo {

using ParametrosAnalytics = std::map<std::string, std::variant<std::string, double>>;

class ClienteAnalytics {
public:
    virtual ~ClienteAnalytics() = default;
    // The player's consent to analytics storage; nothing is kept without it.
    virtual void definirConsentimento(bool concedido) = 0;
    // Off: what waits to be sent is dropped, a send in flight is stopped.
    virtual void definirColeta(bool ligada) = 0;
    // The anonymous identifier every event carries; none, nothing is sent.
    virtual void definirIdentificador(const std::string &id) = 0;
    virtual void evento(const std::string &nome, const ParametrosAnalytics &parametros) = 0;
    virtual void tela(const std::string &nome, const std::string &classe) = 0;
    virtual void propriedade(const std::string &nome, const std::string &valor) = 0;
};

class NucleoAnalytics {
public:
    virtual ~NucleoAnalytics() = default;
    // False when analytics is not configured on this machine; throws when its
    // configuration cannot be used.
    virtual bool inicializar() = 0;
    // The body of the region lookup; fails on any error, a status other than
    // 200, a body too large, a time limit, or no lookup configured.
    virtual Tarefa<std::string> regiao() = 0;
};

}  // namespace nucleo
