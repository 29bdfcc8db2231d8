/*
 * Separates handing services over from using them: Registrador is the write side, and Servicos
 * implements it and adds the getters. Code given only a Registrador can fill the slots but not
 * read them, while users go through Servicos::i(). The static type of the pointer picks the slot,
 * so a service must be registered before its own getter is called.
 */
#pragma once
// The platform services the app reaches. The host creates one of each and
// hands them over once, in a fixed order, before the app starts; tests hand
// over fakes.
#include <memory>

#include "nucleo/servicos/analytics.h"
#include "nucleo/servicos/bluetooth.h"
#include "nucleo/servicos/dispositivos_midi.h"
#include "nucleo/servicos/http.h"
#include "nucleo/servicos/info_pacote.h"
#include "nucleo/servicos/preferencias.h"
#include "nucleo/servicos/seletor_arquivos.h"
#include "nucleo/servicos/tela_acesa.h"

namespace nucleo {

// A new service needs an overload here, and an override, a slot and a getter in Servicos.
class Registrador {
public:
    virtual ~Registrador() = default;
    // Ownership passes to the receiver. A unique_ptr to a concrete class converts to the one for
    // its interface, but a bare nullptr fits several overloads and does not compile.
    virtual void registrar(std::unique_ptr<SeletorArquivos> servico) = 0;
    virtual void registrar(std::unique_ptr<ClienteAnalytics> servico) = 0;
    virtual void registrar(std::unique_ptr<NucleoAnalytics> servico) = 0;
    virtual void registrar(std::unique_ptr<DispositivosMidi> servico) = 0;
    virtual void registrar(std::unique_ptr<InfoPacote> servico) = 0;
    virtual void registrar(std::unique_ptr<ArmazemPreferencias> servico) = 0;
    virtual void registrar(std::unique_ptr<CentralBluetooth> servico) = 0;
    virtual void registrar(std::unique_ptr<TelaAcesa> servico) = 0;
    virtual void registrar(std::unique_ptr<ClienteHttp> servico) = 0;
};

// The one registry of the run. Asking for a service that was never
// registered throws std::logic_error.
class Servicos final : public Registrador {
public:
    static Servicos &i();

    void registrar(std::unique_ptr<SeletorArquivos> servico) override;
    void registrar(std::unique_ptr<ClienteAnalytics> servico) override;
    void registrar(std::unique_ptr<NucleoAnalytics> servico) override;
    void registrar(std::unique_ptr<DispositivosMidi> servico) override;
    void registrar(std::unique_ptr<InfoPacote> servico) override;
    void registrar(std::unique_ptr<ArmazemPreferencias> servico) override;
    void registrar(std::unique_ptr<CentralBluetooth> servico) override;
    void registrar(std::unique_ptr<TelaAcesa> servico) override;
    void registrar(std::unique_ptr<ClienteHttp> servico) override;

    // The getters are const because they leave the slots alone; the service itself comes back
    // mutable. It still belongs to the registry, so callers must not delete it.
    SeletorArquivos &seletorArquivos() const;
    ClienteAnalytics &clienteAnalytics() const;
    NucleoAnalytics &nucleoAnalytics() const;
    DispositivosMidi &dispositivosMidi() const;
    InfoPacote &infoPacote() const;
    ArmazemPreferencias &preferencias() const;
    CentralBluetooth &bluetooth() const;
    TelaAcesa &telaAcesa() const;
    ClienteHttp &clienteHttp() const;

private:
    // Members are destroyed in reverse order of declaration, whatever the order of registration:
    // clienteHttp_ goes first, seletorArquivos_ last. Reordering them changes which services are
    // still alive while another is being destroyed.
    std::unique_ptr<SeletorArquivos> seletorArquivos_;
    std::unique_ptr<ClienteAnalytics> clienteAnalytics_;
    std::unique_ptr<NucleoAnalytics> nucleoAnalytics_;
    std::unique_ptr<DispositivosMidi> dispositivosMidi_;
    std::unique_ptr<InfoPacote> infoPacote_;
    std::unique_ptr<ArmazemPreferencias> preferencias_;
    std::unique_ptr<CentralBluetooth> bluetooth_;
    std::unique_ptr<TelaAcesa> telaAcesa_;
    std::unique_ptr<ClienteHttp> clienteHttp_;
};

}  // namespace nucleo
