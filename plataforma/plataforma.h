#pragma once
// Our Linux layers for the platform services. Each comes from its own file;
// the host creates them and registers them with the app.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/servicos/servicos.h"
#include "plataforma/rede.h"

namespace plataforma {

// The pace and limits of usage analytics; tests shorten them.
struct RitmoAnalytics {
    rede::Prazos prazos;
    // A batch goes out this often, or at once when gatilho events wait.
    std::chrono::milliseconds intervalo{30000};
    // After a failed send: the first wait, doubling up to the longest.
    std::chrono::milliseconds esperaInicial{30000};
    std::chrono::milliseconds esperaMaxima{600000};
    std::size_t capacidade = 1000;  // the oldest go first beyond it
    std::size_t lote = 50;
    std::size_t gatilho = 20;
};

// A setting of the preferences store by its key.
using LerConfiguracao = std::function<std::optional<std::string>(const std::string &chave)>;

// Analytics' client and back end, sharing one sender. The back end reads
// "medicao/endereco", "medicao/chave" and "medicao/regiao" when it starts;
// by default from the registered preferences store.
struct Analytics {
    std::unique_ptr<nucleo::ClienteAnalytics> cliente;
    std::unique_ptr<nucleo::NucleoAnalytics> nucleo;
};
Analytics analytics(LerConfiguracao ler = {}, RitmoAnalytics ritmo = {});

std::unique_ptr<nucleo::SeletorArquivos> seletorArquivos();
std::unique_ptr<nucleo::DispositivosMidi> dispositivosMidi();
// How many times the MIDI layer has walked the sequencer's clients and ports.
std::uint64_t varredurasMidi();
std::unique_ptr<nucleo::InfoPacote> infoPacote();
std::unique_ptr<nucleo::ArmazemPreferencias> preferencias();
// The store kept in a given INI file.
std::unique_ptr<nucleo::ArmazemPreferencias> preferenciasEm(const std::string &arquivo);
// How many times the stores' writes have tried the lock of their file.
std::uint64_t tentativasTravaPreferencias();
std::unique_ptr<nucleo::CentralBluetooth> bluetooth();
std::unique_ptr<nucleo::TelaAcesa> telaAcesa();
// The switch on the bus at a given D-Bus address instead of the session bus.
std::unique_ptr<nucleo::TelaAcesa> telaAcesaEm(const std::string &endereco);
// Downloads: http and https, redirects checked hop by hop, large bodies to files.
std::unique_ptr<nucleo::ClienteHttp> downloadsHttp();

}  // namespace plataforma
