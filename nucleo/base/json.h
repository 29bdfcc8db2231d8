#pragma once

// Reading stored JSON values defensively: stored text is untrusted.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nucleo {

using Json = nlohmann::ordered_json;

// A finite number, or none for any other value.
std::optional<double> numeroDe(const Json &v);
// A number truncated toward zero and saturated at the int range; none when not a number.
std::optional<int> inteiroDe(const Json &v);
// The number, or a std::invalid_argument naming what for when there is none.
double numeroOuErro(const Json &v, const char *oque);
int inteiroOuErro(const Json &v, const char *oque);

}  // namespace nucleo
