#pragma once
// The sender of usage events: a queue in memory and the batches it posts,
// on a thread of its own with its own network manager, so the UI thread only
// hands events over and never waits. Nothing is written to disk; what is
// still unsent at quit is dropped.
#include <QThread>
#include <QUrl>

#include <memory>
#include <string>

#include "nucleo/base/json.h"
#include "plataforma/plataforma.h"

namespace plataforma {

class Remetente;

class EnvioAnalytics {
public:
    explicit EnvioAnalytics(RitmoAnalytics ritmo);
    ~EnvioAnalytics();
    EnvioAnalytics(const EnvioAnalytics &) = delete;
    EnvioAnalytics &operator=(const EnvioAnalytics &) = delete;

    // Starts the sender for this endpoint and key. UI thread.
    void ligar(const QUrl &endereco, const std::string &chave);
    bool ligado() const { return remetente_ != nullptr; }
    const RitmoAnalytics &ritmo() const { return ritmo_; }

    // One event for the queue; dropped before ligar.
    void acrescentar(nucleo::Json evento);
    // Drops what waits and stops a send in flight.
    void esvaziar();

private:
    void parar();

    RitmoAnalytics ritmo_;
    QThread thread_;
    Remetente *remetente_ = nullptr;
};

// The two halves the host registers, sharing one sender.
std::unique_ptr<nucleo::ClienteAnalytics> clienteHttp(std::shared_ptr<EnvioAnalytics> envio);
std::unique_ptr<nucleo::NucleoAnalytics> nucleoHttp(std::shared_ptr<EnvioAnalytics> envio, LerConfiguracao ler);

}  // namespace plataforma
