#pragma once

#include <cstdint>

namespace apoio {

// Byte i of a generated body or file: any size, made as it goes, checkable anywhere.
inline std::uint8_t byteGerado(std::uint64_t i) { return std::uint8_t(i % 251); }

}  // namespace apoio
