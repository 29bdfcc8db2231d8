#pragma once

// One preset of a SoundFont written as a SoundFont of its own: that preset,
// the instruments it plays and their samples, nothing else. The built-in
// catalogue is made this way from the General MIDI font the system provides.

#include <cstdint>
#include <string>
#include <vector>

#include "soundfont.h"

namespace ferramentas {

// The new font's only preset keeps its bank and program and takes `nome`.
// Zones that name no valid instrument or sample are left out. Throws
// formatos::ErroFormato for a compressed font or a preset that plays nothing.
std::vector<std::uint8_t> recortarPreset(formatos::SoundFont &sf, const formatos::PresetSf &preset,
                                         const std::string &nome);

}  // namespace ferramentas
