#pragma once

// Where the files the program ships lie: its fonts and built-in sounds.

#include <QString>

namespace nucleo {

// Beside the program in the build folder; share/orvalis of the prefix once
// installed. Both are found from the program's own folder, so an installed
// tree runs from any prefix and from any working folder.
QString pastaRecursos();

}  // namespace nucleo
