#pragma once

// What a sampler needs to know of an audio file before decoding it: the
// container, the root note it stores and its loops (from a WAV's chunks, or
// from the same chunks a FLAC keeps in its "riff" APPLICATION blocks), and the
// length, channels and rate its header declares, read without decoding. AIFF
// and AIFF-C are decoded here; every other container goes to the engine's
// decoder.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formatos {

// The warnings of a FLAC's riff blocks, in Portuguese: they are translated
// where they are shown.
inline constexpr std::string_view kAvisoRiffInvalido =
    "metadados RIFF do FLAC com tamanhos inválidos: loop e nota ignorados";
inline constexpr std::string_view kAvisoRiffAlemDoFim =
    "bloco RIFF do FLAC passa do fim do arquivo: loop e nota ignorados";

struct LoopAudio {
    std::int64_t ini = 0;
    std::int64_t fim = 0;  // frame after the last frame of the loop
    bool operator==(const LoopAudio &) const = default;
};

struct InfoAudio {
    std::string formato;      // "wav", "flac", "ogg", "aiff", "mp3" or ""
    std::optional<int> raiz;  // MIDI key 0..127
    std::vector<LoopAudio> loops;
    // What the header declares: frames at the rate the decoder gives them
    // (none when the header does not tell), the channel count before any
    // mixing down, and that rate in Hz (0 when not told). A WAV or AIFF counts
    // only the frames its data holds; the other codecs' counts are the
    // header's word, and an MP3 without a VBR header is estimated from its
    // size and its first frame's bitrate.
    std::optional<std::int64_t> quadros;
    int canais = 0;
    int taxa = 0;
    // What was found but could not be trusted, and so was left out.
    std::vector<std::string> avisos;
};

// Never fails: short data, unknown headers and cut chunks leave fields unset.
InfoAudio infoAudio(std::span<const std::uint8_t> bytes);

struct PcmAiff {
    int canais = 0;               // 1 or 2
    std::vector<float> amostras;  // interleaved
    int taxa = 0;
};

// Throws ErroFormato on data it cannot decode.
PcmAiff decodificarAiff(std::span<const std::uint8_t> bytes);

}  // namespace formatos
