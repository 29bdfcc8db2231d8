#pragma once

// SFZ instruments whose include files arrive asynchronously (assets, import
// sources, downloads) while the reader asks for them synchronously: it parses
// on a worker with the includes fetched so far, the includes it missed are
// fetched, and it parses again until it misses none.

#include "formatos/regiao.h"
#include "nucleo/base/tarefa.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nucleo {

// An include's bytes, or none when it is missing (the reader then tries its
// next candidate or skips it). A failure ends the reading.
using BuscarInclude = std::function<Tarefa<std::optional<std::vector<std::uint8_t>>>(const std::string &caminho)>;

// SFZ text: malformed UTF-8 is replaced, never an error; too large is one.
std::string textoSfz(const std::vector<std::uint8_t> &bytes);

// caminho is the file's path in the caller's store, as lerSfz takes it.
Tarefa<std::shared_ptr<formatos::ResultadoParse>> lerSfzComIncludes(std::vector<std::uint8_t> bytes,
                                                                    std::string caminho, BuscarInclude buscar);

}  // namespace nucleo
