// Any bytes as an audio file's metadata (a WAV's chunks, a FLAC's riff
// blocks, an AIFF's chunks, the length the headers declare) and as an AIFF to
// decode. The metadata reader never fails, keeps a root note in 0..127, no
// loop it did not read from a whole 24-byte record and no negative length,
// channel count or rate; the AIFF decoder refuses only with the format error
// and gives no more values than the data holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "audio_info.h"
#include "so_erro_de_formato.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    const std::span<const std::uint8_t> bytes(dados, tamanho);
    const formatos::InfoAudio info = formatos::infoAudio(bytes);
    if (info.raiz && (*info.raiz < 0 || *info.raiz > 127)) std::abort();
    if (info.loops.size() * 24 > tamanho) std::abort();
    if ((info.quadros && *info.quadros < 0) || info.canais < 0 || info.taxa < 0) std::abort();
    soErroDeFormato([&] {
        const formatos::PcmAiff pcm = formatos::decodificarAiff(bytes);
        if (pcm.canais < 1 || pcm.canais > 2 || pcm.taxa <= 0) std::abort();
        if (pcm.amostras.size() % std::size_t(pcm.canais) != 0 || pcm.amostras.size() > tamanho) std::abort();
    });
    return 0;
}
