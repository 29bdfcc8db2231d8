// Any bytes opened as a SoundFont: every preset converts, every sample reads.

#include <cstddef>
#include <cstdint>

#include "erro.h"
#include "soundfont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    try {
        formatos::SoundFont sf(std::span<const std::uint8_t>(dados, tamanho));
        std::size_t n = 0;
        for (const auto &p : sf.presets()) {
            if (++n > 64) break;
            sf.regioes(p);
        }
        for (std::size_t i = 0; i < sf.samples().size() && i < 64; ++i) {
            sf.pcmDe(i);
            sf.dadosComprimidos(i);
        }
        sf.achar(0, 0);
    } catch (const formatos::ErroFormato &) {
    }
    return 0;
}
