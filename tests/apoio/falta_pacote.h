// What a test does when something that scripts/install-deps.sh installs is
// missing (a font, sox, the pt_BR locale, a General MIDI SoundFont, dbus):
// under a plain ctest it skips; under scripts/test.sh, which installs all of
// it first and sets ORVALIS_EXIGIR_TUDO=1, it fails, so nothing is left
// untested unnoticed. Use it as GTEST_SKIP: FALTA_PACOTE() << "sox not installed";
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace apoio {

inline bool exigirTudo() {
    const char *valor = std::getenv("ORVALIS_EXIGIR_TUDO");
    return valor && std::string_view(valor) == "1";
}

}  // namespace apoio

#define FALTA_PACOTE()                                                                                              \
    return GTEST_MESSAGE_(                                                                                          \
        ::apoio::exigirTudo() ? "missing, though scripts/install-deps.sh installs it (ORVALIS_EXIGIR_TUDO=1)" : "", \
        ::apoio::exigirTudo() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip)
