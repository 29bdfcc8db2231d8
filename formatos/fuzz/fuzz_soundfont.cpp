// Any bytes opened as a SoundFont: the first presets convert, the first
// samples read. Each conversion is bounded by the reader's caps, so a few
// presets keep every input well inside the fuzzer's time limit.

#include <cstddef>
#include <cstdint>

#include "so_erro_de_formato.h"
#include "soundfont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    soErroDeFormato([&] {
        formatos::SoundFont sf(std::span<const std::uint8_t>(dados, tamanho));
        std::size_t n = 0;
        for (const auto &p : sf.presets()) {
            if (++n > 4) break;
            sf.regioes(p);
        }
        for (std::size_t i = 0; i < sf.samples().size() && i < 64; ++i) {
            sf.pcmDe(i);
            sf.dadosComprimidos(i);
        }
        sf.achar(0, 0);
    });
    return 0;
}
