#pragma once

// NCW, a lossless block-compressed sample format: each block holds 512
// frames per channel as a base value plus bit-packed deltas, or as
// bit-packed raw values. Decoded here into interleaved 32-bit words and into
// WAV files. Every size and offset is checked against the file before use.

#include <cstdint>
#include <span>
#include <vector>

namespace formatos::ncw {

inline constexpr std::size_t kCabecalho = 120;
inline constexpr std::uint32_t kQuadrosPorBloco = 512;
// Largest decoded output, in bytes: the words of ncwParaPcm, the file of
// ncwParaWav.
inline constexpr std::uint64_t kMaxSaida = std::uint64_t{1} << 31;

// The header's fields, in file order.
struct Ncw {
    int canais = 0;
    int bits = 0;
    std::uint32_t taxa = 0;
    std::uint32_t quadros = 0;
    std::uint32_t offTabela = 0;
    std::uint32_t offDados = 0;
    std::uint32_t tamDados = 0;
    bool operator==(const Ncw &) const = default;
};

struct PcmNcw {
    std::vector<std::uint32_t> amostras;  // frame by frame, channels interleaved
    bool flutuante = false;               // words are IEEE 32-bit float patterns
};

// The checked header; throws ErroFormato ("NCW: ...").
Ncw ncwInfo(std::span<const std::uint8_t> bytes);

// The decoded samples; throws ErroFormato ("NCW: ...") on a damaged block,
// on float samples of other than 32 bits, on blocks that disagree about float
// samples and past kMaxSaida. info is checked against the bytes again.
PcmNcw ncwParaPcm(std::span<const std::uint8_t> bytes, const Ncw &info);

// A WAV file (44-byte header, PCM or IEEE float) of the decoded samples, with
// the same failures.
std::vector<std::uint8_t> ncwParaWav(std::span<const std::uint8_t> bytes);

}  // namespace formatos::ncw
