#pragma once
// How the mixer card names controller map entries and their targets.
#include <QString>
#include <string>
#include <vector>

#include "ui/controles/vinculo.h"

namespace mixer {

// "CC 74 · CH 3", or "CC 74 · QUALQUER CANAL" for an entry on any channel.
QString textoMapa(const controles::EntradaMapa &e);
// The assign button's face: "CC 74 CH3", or "CC 74" on any channel.
QString faceMapa(const controles::EntradaMapa &e);
// The label of a target: a command's, a known parameter's (translated), or
// the key itself in upper case.
QString nomeAlvo(const std::string &alvo);
// The usable entries as the list shows them: by channel filter, then by controller.
std::vector<controles::EntradaMapa> linhasOrdenadas();

}  // namespace mixer
