// Any text read as an SFZ whose includes resolve, by path, to the same text
// (so files include themselves) or to nothing; after a few includes every
// path is missing, to keep runs fast (the include cap has its own test).
// The regions found also go through their stored form. The format error is
// the one way to refuse a text.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sfz.h"
#include "so_erro_de_formato.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    const std::string texto(reinterpret_cast<const char *>(dados), tamanho);
    int lidos = 0;
    const auto leitor = [&](const std::string &caminho) {
        if (caminho.size() % 2 == 0 || ++lidos > 16) throw std::runtime_error("include ausente");
        return texto;
    };
    soErroDeFormato([&] {
        const auto r = formatos::sfz::lerSfz(texto, leitor, "inst/a.sfz");
        for (const auto &regiao : r.regioes) {
            // The text is raw bytes here; callers hand the reader decoded UTF-8.
            const auto texto = regiao.toJson().dump(-1, ' ', false, formatos::Json::error_handler_t::replace);
            formatos::Regiao::fromJson(formatos::Json::parse(texto));
        }
    });
    return 0;
}
