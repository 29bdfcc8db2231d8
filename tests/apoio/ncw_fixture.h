/*
 * Builds NCW files from the samples up or from ready-made bytes. codificar cuts the channels into
 * blocks and has a Codificador, such as one calling delta or bruto, turn each piece into a Canal;
 * arquivo turns the blocks into bytes through bytesDoBloco and empacotar, and arquivoDeBlocos puts
 * the header and block table before them. Each stage can be called alone, so a test can enter at
 * the level it wants to control.
 */
#pragma once

// Writes NCW files in memory, for the tests of whatever decodes them and for fuzz seeds.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "ncw.h"

namespace teste {

using Bytes = std::vector<std::uint8_t>;
using Palavras = std::vector<std::uint32_t>;

inline constexpr std::uint32_t kBloco = formatos::ncw::kQuadrosPorBloco;

// Little-endian, like poe32; b must already reach past the bytes written.
inline void poe16(Bytes &b, std::size_t off, std::uint16_t v) {
    b[off] = std::uint8_t(v);
    b[off + 1] = std::uint8_t(v >> 8);
}
inline void poe32(Bytes &b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = std::uint8_t(v >> (8 * i));
}
inline std::uint32_t de32(const Bytes &b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(b[off + i]) << (8 * i);
    return v;
}

// What one channel of a block stores: width > 0 deltas, 0 raw at the file's
// bits, < 0 raw at |width| bits; only the low bits of each value are kept.
struct Canal {
    // The sign chooses the coding and the size is the bits per value; see bytesDoBloco.
    std::int16_t largura = 0;
    std::uint32_t base = 0;
    // Must keep kBloco entries, since empacotar reads that many even for a short last block.
    Palavras valores = Palavras(kBloco, 0);
};

struct Bloco {
    std::uint16_t bandeiras = 0;  // 1 mid/side, 2 float
    std::vector<Canal> canais;
};

// Packs lowest bit first with no padding between values: at w = 12, value 1 starts at bit 12,
// which is bit 4 of byte 1. 512 values of w bits take 64 * w bytes. w may be at most 32, the width
// of a value.
inline Bytes empacotar(const Palavras &valores, int w) {
    Bytes corpo(64 * std::size_t(w), 0);
    for (std::size_t l = 0; l < kBloco; ++l) {
        for (int bit = 0; bit < w; ++bit) {
            if ((valores[l] >> bit) & 1) {
                const std::size_t pos = l * std::size_t(w) + std::size_t(bit);
                corpo[pos / 8] = std::uint8_t(corpo[pos / 8] | (1u << (pos % 8)));
            }
        }
    }
    return corpo;
}

// Each channel gets its own 16-byte header, with the block's flags repeated in it. The flags only
// label the data: mid/side values must already be in that form.
inline Bytes bytesDoBloco(const Bloco &b, int bits) {
    Bytes saida;
    for (const Canal &c : b.canais) {
        Bytes cab(16, 0);
        const std::uint8_t assinatura[] = {0x16, 0x0C, 0x9A, 0x3E};
        std::memcpy(cab.data(), assinatura, 4);
        poe32(cab, 4, c.base);
        poe16(cab, 8, std::uint16_t(c.largura));
        poe16(cab, 10, b.bandeiras);
        // Width 0 takes the file's bits, so at 24 bits the body is 1536 bytes; widths 10 and -10
        // both take 640.
        const Bytes corpo = empacotar(c.valores, c.largura == 0 ? bits : std::abs(int(c.largura)));
        saida.insert(saida.end(), cab.begin(), cab.end());
        saida.insert(saida.end(), corpo.begin(), corpo.end());
    }
    return saida;
}

// Header, block table and the blocks' bytes as given.
inline Bytes arquivoDeBlocos(int canais, int bits, std::uint32_t quadros, const std::vector<Bytes> &blocos) {
    Bytes b(formatos::ncw::kCabecalho, 0);
    const std::uint8_t assinatura[] = {0x01, 0xA8, 0x9E, 0xD6, 0x31, 0x01, 0x00, 0x00};
    std::memcpy(b.data(), assinatura, 8);
    // The table has one entry more than there are blocks. Its offsets count from the start of the
    // data and the last is the total: two blocks of 656 bytes give 0, 656, 1312.
    const std::uint32_t offDados = std::uint32_t(formatos::ncw::kCabecalho + 4 * (blocos.size() + 1));
    std::uint32_t tam = 0;
    for (const auto &bl : blocos) tam += std::uint32_t(bl.size());
    poe16(b, 8, std::uint16_t(canais));
    poe16(b, 10, std::uint16_t(bits));
    poe32(b, 12, 44100);
    // Written as given and not checked against the blocks, so a header that disagrees with its
    // data can be made.
    poe32(b, 16, quadros);
    poe32(b, 20, std::uint32_t(formatos::ncw::kCabecalho));
    poe32(b, 24, offDados);
    poe32(b, 28, tam);
    std::uint32_t off = 0;
    for (const auto &bl : blocos) {
        b.resize(b.size() + 4);
        poe32(b, b.size() - 4, off);
        off += std::uint32_t(bl.size());
    }
    b.resize(b.size() + 4);
    poe32(b, b.size() - 4, off);
    for (const auto &bl : blocos) b.insert(b.end(), bl.begin(), bl.end());
    return b;
}

inline Bytes arquivo(int canais, int bits, std::uint32_t quadros, const std::vector<Bloco> &blocos) {
    std::vector<Bytes> brutos;
    for (const auto &bl : blocos) brutos.push_back(bytesDoBloco(bl, bits));
    return arquivoDeBlocos(canais, bits, quadros, brutos);
}

// Up to 512 samples as deltas of width w (the missing ones repeat the last).
inline Canal delta(std::span<const std::uint32_t> amostras, int w) {
    Canal c;
    c.largura = std::int16_t(w);
    c.base = amostras.empty() ? 0 : amostras[0];
    // Unsigned subtraction wraps, leaving a negative step in two's complement: 100, 103, 101 gives
    // base 100 and steps 3 and -2, kept at w = 4 as 3 and 14. A full block has 511 steps, so its
    // last entry stays 0.
    for (std::size_t l = 0; l + 1 < amostras.size(); ++l) c.valores[l] = amostras[l + 1] - amostras[l];
    return c;
}

// largura is 0 or negative here. At most kBloco samples fit, and missing ones stay 0.
inline Canal bruto(std::span<const std::uint32_t> amostras, std::int16_t largura) {
    Canal c;
    c.largura = largura;
    std::copy(amostras.begin(), amostras.end(), c.valores.begin());
    return c;
}

using Codificador = std::function<Canal(std::span<const std::uint32_t>)>;

// Planar channels cut into blocks of 512 frames, each channel coded alike.
inline Bytes codificar(const std::vector<Palavras> &canais, int bits, const Codificador &codigo,
                       std::uint16_t bandeiras = 0) {
    // The first channel sets the length, so there must be one and the others must be no shorter.
    const auto quadros = std::uint32_t(canais[0].size());
    std::vector<Bloco> blocos;
    for (std::uint32_t ini = 0; ini < quadros; ini += kBloco) {
        Bloco b;
        b.bandeiras = bandeiras;
        for (const auto &c : canais) {
            // The last piece may be short: 1000 frames give pieces of 512 and 488.
            b.canais.push_back(codigo(std::span(c).subspan(ini, std::min(kBloco, quadros - ini))));
        }
        blocos.push_back(std::move(b));
    }
    return arquivo(int(canais.size()), bits, quadros, blocos);
}

}  // namespace teste
