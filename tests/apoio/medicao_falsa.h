#pragma once

// Analytics on fakes: a Medicao over a configuration, a back end and a
// client of its own, for screens that log usage.

#include "analytics_falso.h"
#include "nucleo/estado/configuracao.h"
#include "nucleo/servicos/medicao.h"

#include <optional>
#include <string>

namespace apoio {

struct MedicaoFalsa {
    nucleo::Configuracao cfg;
    NucleoAnalyticsFalso nucleo;
    ClienteAnalyticsFalso cliente;
    nucleo::Medicao medicao{{
        [this]() -> nucleo::Configuracao & { return cfg; },
        [this]() -> nucleo::NucleoAnalytics & { return nucleo; },
        [this]() -> nucleo::ClienteAnalytics & { return cliente; },
        [](const std::string &) -> std::optional<nucleo::ItemBiblioteca> { return std::nullopt; },
    }};

    MedicaoFalsa() { medicao.cliente = &cliente; }
    MedicaoFalsa(const MedicaoFalsa &) = delete;
    MedicaoFalsa &operator=(const MedicaoFalsa &) = delete;
};

}  // namespace apoio
