// A FLAC file made by hand, no encoder needed: every frame one block of up
// to 65535 frames of one constant value per channel, the largest block the
// format allows (outside its streamable subset). Each block takes a few
// bytes whatever its length, so a file of some tens of kilobytes holds
// hundreds of millions of frames: the shape of a small file that decodes to
// gigabytes. No Qt, for the engine's tests and the benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace apoio {

namespace flac_constante {

inline std::uint8_t crc8(const std::vector<std::uint8_t> &b, std::size_t de) {
    std::uint8_t c = 0;
    for (std::size_t i = de; i < b.size(); ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k) c = std::uint8_t(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
    }
    return c;
}

inline std::uint16_t crc16(const std::vector<std::uint8_t> &b, std::size_t de) {
    std::uint16_t c = 0;
    for (std::size_t i = de; i < b.size(); ++i) {
        c ^= std::uint16_t(b[i] << 8);
        for (int k = 0; k < 8; ++k) c = std::uint16_t(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
    }
    return c;
}

// A frame number in FLAC's UTF-8-like code (up to 31 bits here).
inline void numero(std::vector<std::uint8_t> &b, std::uint32_t n) {
    if (n < 0x80) {
        b.push_back(std::uint8_t(n));
        return;
    }
    int extras = n < 0x800 ? 1 : n < 0x10000 ? 2 : n < 0x200000 ? 3 : n < 0x4000000 ? 4 : 5;
    b.push_back(std::uint8_t(0xFF << (7 - extras) | n >> (6 * extras)));
    for (int i = extras - 1; i >= 0; --i) b.push_back(std::uint8_t(0x80 | ((n >> (6 * i)) & 0x3F)));
}

}  // namespace flac_constante

// `quadros` frames of `canais` channels (1..8) at 16 bits, every value
// `valor`; declarado false leaves the length out of STREAMINFO, as an
// encoder that did not know it.
inline std::vector<std::uint8_t> flacConstante(std::int64_t quadros, int canais, int taxa, std::int16_t valor = 0,
                                               bool declarado = true) {
    constexpr std::uint32_t kBloco = 65535;
    const std::uint64_t total = declarado ? std::uint64_t(quadros) : 0;
    std::vector<std::uint8_t> b = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    for (int s : {8, 0, 8, 0}) b.push_back(std::uint8_t(kBloco >> s));  // least and most frames a block
    b.insert(b.end(), 6, 0);                                            // frame sizes not known
    b.push_back(std::uint8_t(taxa >> 12));
    b.push_back(std::uint8_t(taxa >> 4));
    b.push_back(std::uint8_t((taxa & 0x0F) << 4 | (canais - 1) << 1 | 0));  // 16 bits: 15 in the five bits
    b.push_back(std::uint8_t(0xF0 | (total >> 32 & 0x0F)));
    for (int s : {24, 16, 8, 0}) b.push_back(std::uint8_t(total >> s));
    b.insert(b.end(), 16, 0);  // no MD5
    std::uint32_t n = 0;
    for (std::int64_t feitos = 0; feitos < quadros; feitos += kBloco, ++n) {
        const auto bloco = std::uint32_t(std::min<std::int64_t>(kBloco, quadros - feitos));
        const std::size_t inicio = b.size();
        // Sync, fixed block sizes; block size in 16 bits at the header's end,
        // rate from STREAMINFO; independent channels of 16 bits.
        b.insert(b.end(), {0xFF, 0xF8, 0x70, std::uint8_t((canais - 1) << 4 | 0x08)});
        flac_constante::numero(b, n);
        b.push_back(std::uint8_t((bloco - 1) >> 8));
        b.push_back(std::uint8_t(bloco - 1));
        b.push_back(flac_constante::crc8(b, inicio));
        for (int c = 0; c < canais; ++c) b.insert(b.end(), {0x00, std::uint8_t(valor >> 8), std::uint8_t(valor)});
        const std::uint16_t crc = flac_constante::crc16(b, inicio);
        b.push_back(std::uint8_t(crc >> 8));
        b.push_back(std::uint8_t(crc));
    }
    return b;
}

}  // namespace apoio
