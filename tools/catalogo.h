#pragma once

// The built-in catalogue's asset folder, made from the General MIDI SoundFont
// that the system provides: "gm" is that font itself (a link to it), and each
// other built-in instrument is one of its presets written as a font of its
// own. No sample is ever part of our sources.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferramentas {

// Writes catalogo.json and the instrument files into pasta from the first of
// fontes that exists. An instrument whose preset the font lacks is left out.
// Without a usable font no catalogue is left behind, so the program runs
// without built-in instruments and logs why. Returns whether one was written;
// every reason to leave something out goes to aviso.
bool gerarCatalogo(const std::filesystem::path &pasta, const std::vector<std::filesystem::path> &fontes,
                   const std::function<void(const std::string &)> &aviso);

// The first of fontes that is a file, the one gerarCatalogo uses.
std::optional<std::filesystem::path> primeiraFonte(const std::vector<std::filesystem::path> &fontes);

}  // namespace ferramentas
