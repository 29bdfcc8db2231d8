#pragma once
// Our Linux layers for the platform services. Each comes from its own file;
// the host creates them and registers them with the app.
#include <memory>
#include <string>

#include "nucleo/servicos/servicos.h"

namespace plataforma {

std::unique_ptr<nucleo::SeletorArquivos> seletorArquivos();
std::unique_ptr<nucleo::ClienteAnalytics> clienteAnalytics();
std::unique_ptr<nucleo::NucleoAnalytics> nucleoAnalytics();
std::unique_ptr<nucleo::DispositivosMidi> dispositivosMidi();
std::unique_ptr<nucleo::InfoPacote> infoPacote();
std::unique_ptr<nucleo::ArmazemPreferencias> preferencias();
// The store kept in a given INI file.
std::unique_ptr<nucleo::ArmazemPreferencias> preferenciasEm(const std::string &arquivo);
std::unique_ptr<nucleo::CentralBluetooth> bluetooth();
std::unique_ptr<nucleo::TelaAcesa> telaAcesa();
// The switch on the bus at a given D-Bus address instead of the session bus.
std::unique_ptr<nucleo::TelaAcesa> telaAcesaEm(const std::string &endereco);

}  // namespace plataforma
