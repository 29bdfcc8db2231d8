#pragma once
// The two font families shipped with the program (fontes/ of its resource
// folder, copied there at build time) and registered with the application.
#include <QStringList>

namespace tema {

inline constexpr const char *familiaMono = "JetBrains Mono";
inline constexpr const char *familiaSans = "Inter";

// Registers every font file of the program's fontes/ folder, once a run.
// Returns the families of the two that the shipped files did not bring
// (empty when both are there).
QStringList registrarFontes();

// The desktop's text size, honoured between 0.9 and 1.15 of ours: the
// screen's logical dpi against Qt's reference 96.
double escalaTexto(double dpiLogico);

}  // namespace tema
