#pragma once

#include <optional>
#include <string_view>

namespace formatos {

// A MIDI note from a whole number ("64", "-3") or a name: letter a-g, an
// optional "#", "s" or "b", and an octave with note 60 = c4 ("c#4", "Db4",
// "a-1"). Case and surrounding blanks do not matter; anything else, none.
// Values saturate at the int range.
std::optional<int> lerNota(std::string_view texto);

}  // namespace formatos
