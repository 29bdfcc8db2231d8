#pragma once

// Messages the core keeps and reports (the diagnostics, usage events) in
// Portuguese whatever the language, and the screens show translated.

#include "nucleo/base/idioma.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace nucleo::idioma {

// The text in Portuguese with its arguments filled in.
std::string preencher(std::string_view texto, std::initializer_list<Arg> args = {});

// A message kept in Portuguese, in the current language: matched against the
// table's keys, each placeholder standing for any text, which is itself
// translated the same way. Unmatched: as it came.
std::string traduzido(std::string_view feito);

}  // namespace nucleo::idioma
