#pragma once

// DecentSampler presets (.dspreset, XML): the sample mapping, level,
// envelope, loop, trigger and round-robin attributes of every sample of the
// first <groups> element, turned into regions.

#include <string_view>

#include "regiao.h"

namespace formatos::dspreset {

// caminho is the file's path in the caller's store; sample paths are taken
// relative to its folder. Fails with ErroFormato on text that is not XML, on
// a preset without <groups> and past kMaxRegioes samples.
ResultadoParse lerDspreset(std::string_view texto, std::string_view caminho);

}  // namespace formatos::dspreset
