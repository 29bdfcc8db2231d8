#pragma once

#include <stdexcept>

namespace formatos {

// A file that is not what its reader expects. The message is shown to the
// user as it stands.
struct ErroFormato : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace formatos
