/*
 * Holds the app's platform services in one process-wide object that owns them and lends them out
 * by reference. A service is moved in through the overload for its type and reached later through
 * the matching getter, which goes through registado so that an empty slot throws instead of
 * yielding a null reference. Nothing here locks, so registration must be over before other threads
 * ask for services.
 */
#include "nucleo/servicos/servicos.h"

#include <stdexcept>
#include <string>

namespace nucleo {

namespace {

// The name serves only the exception text: preferencias() on an empty slot throws "platform
// service not registered: preferences store".
template <typename T>
T &registado(const std::unique_ptr<T> &servico, const char *nome) {
    if (!servico) throw std::logic_error(std::string("platform service not registered: ") + nome);
    return *servico;
}

}  // namespace

Servicos &Servicos::i() {
    static Servicos unico;
    return unico;
}

// Assigning to a filled slot destroys the service that was there, so references taken earlier
// dangle. A null pointer empties the slot, and its getter throws again.
void Servicos::registrar(std::unique_ptr<SeletorArquivos> servico) { seletorArquivos_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<ClienteAnalytics> servico) { clienteAnalytics_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<NucleoAnalytics> servico) { nucleoAnalytics_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<DispositivosMidi> servico) { dispositivosMidi_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<InfoPacote> servico) { infoPacote_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<ArmazemPreferencias> servico) { preferencias_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<CentralBluetooth> servico) { bluetooth_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<TelaAcesa> servico) { telaAcesa_ = std::move(servico); }
void Servicos::registrar(std::unique_ptr<ClienteHttp> servico) { clienteHttp_ = std::move(servico); }

SeletorArquivos &Servicos::seletorArquivos() const { return registado(seletorArquivos_, "file dialogs"); }
ClienteAnalytics &Servicos::clienteAnalytics() const { return registado(clienteAnalytics_, "analytics client"); }
NucleoAnalytics &Servicos::nucleoAnalytics() const { return registado(nucleoAnalytics_, "analytics core"); }
DispositivosMidi &Servicos::dispositivosMidi() const { return registado(dispositivosMidi_, "MIDI devices"); }
InfoPacote &Servicos::infoPacote() const { return registado(infoPacote_, "package info"); }
ArmazemPreferencias &Servicos::preferencias() const { return registado(preferencias_, "preferences store"); }
CentralBluetooth &Servicos::bluetooth() const { return registado(bluetooth_, "Bluetooth LE"); }
TelaAcesa &Servicos::telaAcesa() const { return registado(telaAcesa_, "keep-awake"); }
ClienteHttp &Servicos::clienteHttp() const { return registado(clienteHttp_, "HTTP client"); }

}  // namespace nucleo
