#pragma once

// A configuration as a stored map from an earlier run would leave it: the
// values, of any type, over what it holds now, read back as at start-up.

#include "nucleo/estado/configuracao.h"

namespace apoio {

inline void cfgGuardada(nucleo::Configuracao &cfg, const nucleo::Json &valores) {
    nucleo::Json mapa = cfg.guardado();
    for (const auto &[chave, valor] : valores.items()) mapa[chave] = valor;
    cfg.restaurar(mapa);
}

}  // namespace apoio
