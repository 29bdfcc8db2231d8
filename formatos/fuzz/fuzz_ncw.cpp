// Any bytes decoded as NCW: the WAV file is its 44-byte header plus the data
// size it declares, and holds as many samples as ncwParaPcm decodes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "erro.h"
#include "ncw.h"

namespace {

std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t off) {
    return static_cast<std::uint32_t>(b[off]) | static_cast<std::uint32_t>(b[off + 1]) << 8 |
           static_cast<std::uint32_t>(b[off + 2]) << 16 | static_cast<std::uint32_t>(b[off + 3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    namespace ncw = formatos::ncw;
    const std::span<const std::uint8_t> bytes(dados, tamanho);
    std::vector<std::uint8_t> wav;
    try {
        wav = ncw::ncwParaWav(bytes);
    } catch (const formatos::ErroFormato &) {
        return 0;
    }
    const std::uint32_t declarado = le32(wav, 40);
    if (wav.size() != 44 + std::uint64_t{declarado} || le32(wav, 4) != 36 + declarado) std::abort();
    const ncw::Ncw info = ncw::ncwInfo(bytes);
    const ncw::PcmNcw pcm = ncw::ncwParaPcm(bytes, info);
    if (pcm.amostras.size() != std::uint64_t(info.canais) * info.quadros) std::abort();
    if (pcm.amostras.size() * static_cast<std::uint64_t>(info.bits / 8) != declarado) std::abort();
    if ((wav[20] == 3) != pcm.flutuante) std::abort();
    return 0;
}
