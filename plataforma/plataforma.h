#pragma once
// Our Linux layers for the platform services. Each comes from its own file;
// the host creates them and registers them with the app.
#include <memory>

#include "nucleo/servicos/servicos.h"

namespace plataforma {

std::unique_ptr<SeletorArquivos> seletorArquivos();
std::unique_ptr<ClienteAnalytics> clienteAnalytics();
std::unique_ptr<NucleoAnalytics> nucleoAnalytics();
std::unique_ptr<DispositivosMidi> dispositivosMidi();
std::unique_ptr<InfoPacote> infoPacote();
std::unique_ptr<ArmazemPreferencias> preferencias();
std::unique_ptr<CentralBluetooth> bluetooth();
std::unique_ptr<TelaAcesa> telaAcesa();

}  // namespace plataforma
