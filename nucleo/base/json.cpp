/*
 * Converts JSON values to double or int, giving none for non-numbers and non-finite values; the
 * OuErro forms turn that none into an exception.
 */
#include "nucleo/base/json.h"

#include "formatos/numero.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace nucleo {

std::optional<double> numeroDe(const Json &v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<int> inteiroDe(const Json &v) {
    // nlohmann counts unsigned values as integers too, so they are split off: read as int64, one
    // above its maximum would turn negative and clamp to the wrong end.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        const auto i = v.get<std::int64_t>();
        return static_cast<int>(
            std::clamp<std::int64_t>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (v.is_number_unsigned()) {
        // Only the upper bound can be exceeded: 3000000000 becomes 2147483647.
        return static_cast<int>(std::min<std::uint64_t>(v.get<std::uint64_t>(), std::numeric_limits<int>::max()));
    }
    if (const auto d = numeroDe(v)) return formatos::saturarInt(*d);
    return std::nullopt;
}

double numeroOuErro(const Json &v, const char *oque) {
    if (auto d = numeroDe(v)) return *d;
    throw std::invalid_argument(std::string(oque) + ": não é um número");
}

int inteiroOuErro(const Json &v, const char *oque) {
    if (auto i = inteiroDe(v)) return *i;
    throw std::invalid_argument(std::string(oque) + ": não é um número");
}

}  // namespace nucleo
