#pragma once
// Usage analytics: the client that records, and the back end it needs
// initialised first. Failures never reach the caller.
#include <QString>
#include <QVariantMap>

class ClienteAnalytics {
public:
    virtual ~ClienteAnalytics() = default;
    virtual void definirConsentimento(bool concedido) = 0;
    virtual void definirColeta(bool ligada) = 0;
    // Parameters are strings and numbers.
    virtual void evento(const QString& nome, const QVariantMap& parametros) = 0;
    virtual void tela(const QString& nome, const QString& classe) = 0;
    virtual void propriedade(const QString& nome, const QString& valor) = 0;
};

class NucleoAnalytics {
public:
    virtual ~NucleoAnalytics() = default;
    // False when analytics cannot run on this machine.
    virtual bool inicializar() = 0;
};
