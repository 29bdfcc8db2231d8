#pragma once
// Our Linux layers for the platform services. Each comes from its own file;
// the host creates them and registers them with the app.
#include <memory>
#include <string>

#include "nucleo/servicos/servicos.h"

namespace plataforma {

std::unique_ptr<SeletorArquivos> seletorArquivos();
std::unique_ptr<ClienteAnalytics> clienteAnalytics();
std::unique_ptr<NucleoAnalytics> nucleoAnalytics();
std::unique_ptr<DispositivosMidi> dispositivosMidi();
std::unique_ptr<InfoPacote> infoPacote();
std::unique_ptr<ArmazemPreferencias> preferencias();
// The store kept in a given INI file.
std::unique_ptr<ArmazemPreferencias> preferenciasEm(const std::string &arquivo);
std::unique_ptr<CentralBluetooth> bluetooth();
std::unique_ptr<TelaAcesa> telaAcesa();

}  // namespace plataforma
