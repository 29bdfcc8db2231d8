#pragma once

// What a sampler needs to know of an audio file before decoding it: the
// container, the root note it stores and its loops (from a WAV's chunks, or
// from the same chunks a FLAC keeps in its "riff" APPLICATION blocks). AIFF
// and AIFF-C are decoded here; every other container goes to the engine's
// decoder.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace formatos {

struct LoopAudio {
    std::int64_t ini = 0;
    std::int64_t fim = 0;  // frame after the last frame of the loop
    bool operator==(const LoopAudio &) const = default;
};

struct InfoAudio {
    std::string formato;      // "wav", "flac", "ogg", "aiff", "mp3" or ""
    std::optional<int> raiz;  // MIDI key 0..127
    std::vector<LoopAudio> loops;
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
