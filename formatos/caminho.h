#pragma once

// Paths inside a caller's store: "/"-separated, never absolute.

#include <string>
#include <string_view>

namespace formatos {

// Backslashes become "/"; empty and "." segments are dropped; ".." removes
// the last kept segment (and is dropped when there is none). No leading "/":
// "/a/./b/../c" gives "a/c", "../x" gives "x".
std::string normCaminho(std::string_view caminho);

// a + "/" + b (b alone when a is empty), normalised.
std::string juntar(std::string_view pasta, std::string_view nome);

// Everything before the last "/", or "" when there is none.
std::string pastaDe(std::string_view caminho);

// The part after the last "/" or backslash.
std::string nomeArquivo(std::string_view caminho);
// The file name without its last ".xxx".
std::string semExtensao(std::string_view caminho);
// The lower-cased text after the last "." of the file name, or "".
std::string extensao(std::string_view caminho);

}  // namespace formatos
