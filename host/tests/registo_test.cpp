/*
 * Checks what registerHostPlugins hands over, from both ends. A recording Registrador first notes
 * the kind and order of the services and whether each pointer is set. A local Servicos is then
 * filled by the same function and asked for services before and after, which shows that its
 * getters depend on the registration.
 */
#include "registo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nucleo::ArmazemPreferencias;
using nucleo::CentralBluetooth;
using nucleo::ClienteAnalytics;
using nucleo::ClienteHttp;
using nucleo::DispositivosMidi;
using nucleo::InfoPacote;
using nucleo::NucleoAnalytics;
using nucleo::RadioBluetooth;
using nucleo::Registrador;
using nucleo::SeletorArquivos;
using nucleo::Servicos;
using nucleo::TelaAcesa;

// Records which service arrives, in order.
class RegistradorGravador final : public Registrador {
public:
    std::vector<std::string> ordem;

    // The type of the unique_ptr picks the overload, and the overload picks the label, so a
    // service is named by its interface and not by anything it says of itself.
    void registrar(std::unique_ptr<SeletorArquivos> s) override { anotar("file dialogs", s.get()); }
    void registrar(std::unique_ptr<ClienteAnalytics> s) override { anotar("analytics client", s.get()); }
    void registrar(std::unique_ptr<NucleoAnalytics> s) override { anotar("analytics core", s.get()); }
    void registrar(std::unique_ptr<DispositivosMidi> s) override { anotar("MIDI devices", s.get()); }
    void registrar(std::unique_ptr<InfoPacote> s) override { anotar("package info", s.get()); }
    void registrar(std::unique_ptr<ArmazemPreferencias> s) override { anotar("preferences", s.get()); }
    void registrar(std::unique_ptr<CentralBluetooth> s) override { anotar("Bluetooth LE", s.get()); }
    void registrar(std::unique_ptr<TelaAcesa> s) override { anotar("keep-awake", s.get()); }
    void registrar(std::unique_ptr<ClienteHttp> s) override { anotar("HTTP client", s.get()); }

private:
    // A null service still gets an entry, so a null HTTP client reads "HTTP client (missing)" and
    // the comparison fails at its place instead of coming up one short. The caller's unique_ptr
    // owns the service, so the pointer is tested here and not kept.
    void anotar(const char *nome, const void *servico) {
        ordem.push_back(servico ? nome : std::string(nome) + " (missing)");
    }
};

TEST(RegisterHostPlugins, RegistraCadaServicoNaOrdemFixa) {
    RegistradorGravador gravador;
    registerHostPlugins(gravador);
    const std::vector<std::string> esperada = {
        "file dialogs", "analytics client", "analytics core", "MIDI devices", "package info",
        "preferences",  "Bluetooth LE",     "keep-awake",     "HTTP client",
    };
    // Comparing the whole vector makes a swapped, repeated, extra or dropped service fail alike.
    EXPECT_EQ(gravador.ordem, esperada);
}

TEST(Servicos, EntregaOQueFoiRegistradoERecusaOQueNaoFoi) {
    Servicos servicos;
    // An own instance starts empty, whatever else in the process has filled the shared one. These
    // calls must come before the registration, after which the same getters no longer throw.
    EXPECT_THROW(servicos.preferencias(), std::logic_error);
    EXPECT_THROW(servicos.telaAcesa(), std::logic_error);
    EXPECT_THROW(servicos.clienteHttp(), std::logic_error);
    registerHostPlugins(servicos);
    EXPECT_NO_THROW(servicos.clienteHttp());
    EXPECT_NO_THROW(servicos.preferencias());
    EXPECT_NO_THROW(servicos.telaAcesa());
    EXPECT_EQ(servicos.infoPacote().nome(), "Orvalis");
    EXPECT_TRUE(servicos.dispositivosMidi().listar().empty());
    EXPECT_EQ(servicos.bluetooth().radio(), RadioBluetooth::desconhecido);  // known once started
}

}  // namespace
