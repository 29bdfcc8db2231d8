#pragma once
// The core's texts on the screens: its strings are UTF-8, its catalogue gives
// the translation of the language in use.
#include <QString>
#include <string>

#include "nucleo/base/idioma.h"

namespace ui {

inline QString q(const std::string &s) { return QString::fromStdString(s); }
// A text of the catalogue, translated.
inline QString tq(const char *texto) { return q(nucleo::idioma::t(texto)); }

}  // namespace ui
