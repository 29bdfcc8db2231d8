#pragma once

// SFZ instruments: comments, #include through a caller's reader, #define,
// the five header levels and the opcodes this system understands, turned
// into regions. The reader never touches the file system itself.

#include <functional>
#include <string>
#include <string_view>

#include "regiao.h"

namespace formatos::sfz {

// Text of the file at a path of the caller's store; throws when there is none.
using LeitorInclude = std::function<std::string(const std::string &caminho)>;

// Included files nest at most this deep; deeper directives stay as text.
inline constexpr int kMaxProfundidade = 12;
// Files read through #include for one instrument.
inline constexpr int kMaxIncludes = 1000;
// Bytes of text after includes and defines; also bounds the values of the
// defines in force, all together.
inline constexpr std::size_t kMaxTexto = 32u << 20;
// Characters of the distinct #define names of one instrument.
inline constexpr std::size_t kMaxNomesDefine = 1u << 20;
// Opcodes held by the merged regions of one instrument.
inline constexpr std::size_t kMaxOpcodes = 4u << 20;

// The warning that names an include no candidate path gave: this text, then the name.
inline constexpr std::string_view kAvisoInclude = "include ausente: ";

// caminho is the main file's path in the caller's store (its folder is the
// base of includes and samples). Fails with ErroFormato past the caps above.
// The result's warnings name the missing includes, the headers and opcodes
// the system does not read (each once, with its count) and why regions were
// left out.
ResultadoParse lerSfz(std::string_view texto, const LeitorInclude &leitor, std::string_view caminho = {});

// The text lerSfz tokenises, open to tests: comments removed, includes read
// from base (the main file's folder) and defines applied, in text order.
std::string expandir(std::string_view texto, const LeitorInclude &leitor, const std::string &base);

}  // namespace formatos::sfz
