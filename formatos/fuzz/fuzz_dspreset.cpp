// Any text read as a DecentSampler preset: every region found comes back
// whole from its stored form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dspreset.h"
#include "erro.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    const std::string texto(reinterpret_cast<const char *>(dados), tamanho);
    formatos::ResultadoParse r;
    try {
        r = formatos::dspreset::lerDspreset(texto, "inst/a.dspreset");
    } catch (const formatos::ErroFormato &) {
        return 0;
    }
    // The text is raw bytes here; callers hand the reader decoded UTF-8.
    constexpr auto kTrocar = formatos::Json::error_handler_t::replace;
    for (const auto &regiao : r.regioes) {
        const std::string guardado = regiao.toJson().dump(-1, ' ', false, kTrocar);
        const auto lido = formatos::Regiao::fromJson(formatos::Json::parse(guardado));
        if (lido.toJson().dump(-1, ' ', false, kTrocar) != guardado) std::abort();
    }
    return 0;
}
