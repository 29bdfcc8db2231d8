#pragma once
// The two font families shipped beside the program (fontes/ in its folder,
// copied there at build time) and registered with the application.
#include <QStringList>

namespace tema {

inline constexpr const char *familiaMono = "JetBrains Mono";
inline constexpr const char *familiaSans = "Inter";

// Registers every font file of the program's fontes/ folder, once a run.
// Returns the families of the two that the shipped files did not bring
// (empty when both are there).
QStringList registrarFontes();

}  // namespace tema
