// Audio fixtures: sines written by libsndfile, RIFF chunks, and FLAC files
// that carry chunks the way flac --keep-foreign-metadata does, in APPLICATION
// blocks with the id "riff". No Qt, for the format tests and the library's.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace apoio {

using Bytes = std::vector<std::uint8_t>;

inline void poeTexto(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }
inline void poeLe32(Bytes &b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A smpl chunk with a unity note, a declared loop count and the loops it
// holds, each (start, end) with the end inclusive as stored.
inline Bytes chunkSmpl(std::uint32_t nota, std::uint32_t declarados, const std::vector<std::pair<int, int>> &loops) {
    Bytes c;
    poeTexto(c, "smpl");
    poeLe32(c, std::uint32_t(36 + 24 * loops.size()));
    Bytes corpo(36, 0);
    for (int i = 0; i < 4; ++i) corpo[std::size_t(12 + i)] = std::uint8_t(nota >> (8 * i));
    for (int i = 0; i < 4; ++i) corpo[std::size_t(28 + i)] = std::uint8_t(declarados >> (8 * i));
    c.insert(c.end(), corpo.begin(), corpo.end());
    for (auto [ini, fim] : loops) {
        for (std::uint32_t v : {0u, 0u, std::uint32_t(ini), std::uint32_t(fim), 0u, 0u}) poeLe32(c, v);
    }
    return c;
}

// The RIFF header flac keeps in the first of its blocks.
inline Bytes cabecalhoRiff() {
    Bytes c;
    poeTexto(c, "RIFF");
    poeLe32(c, 4);
    poeTexto(c, "WAVE");
    return c;
}

// flac with the given metadata blocks (type, data) put right after its
// STREAMINFO; tamanho, when given, is the length the last block declares
// instead of its own.
inline Bytes comBlocosFlac(const Bytes &flac, const std::vector<std::pair<int, Bytes>> &blocos,
                           std::optional<std::uint32_t> tamanho = {}) {
    constexpr std::size_t kFimStreaminfo = 4 + 4 + 34;
    Bytes b(flac.begin(), flac.begin() + kFimStreaminfo);
    const bool eraUltimo = b[4] & 0x80;
    b[4] &= 0x7F;
    for (std::size_t i = 0; i < blocos.size(); ++i) {
        const auto &[tipo, dados] = blocos[i];
        const bool ultimo = eraUltimo && i + 1 == blocos.size();
        const std::uint32_t n = i + 1 == blocos.size() && tamanho ? *tamanho : std::uint32_t(dados.size());
        b.push_back(std::uint8_t(tipo | (ultimo ? 0x80 : 0)));
        for (int s : {16, 8, 0}) b.push_back(std::uint8_t(n >> s));
        b.insert(b.end(), dados.begin(), dados.end());
    }
    b.insert(b.end(), flac.begin() + kFimStreaminfo, flac.end());
    return b;
}

// flac with one APPLICATION "riff" block per element of blocos, as flac
// --keep-foreign-metadata stores a WAV's chunks.
inline Bytes comBlocosRiff(const Bytes &flac, const std::vector<Bytes> &blocos,
                           std::optional<std::uint32_t> tamanho = {}) {
    std::vector<std::pair<int, Bytes>> aplicacao;
    for (const Bytes &bloco : blocos) {
        Bytes dados;
        poeTexto(dados, "riff");
        dados.insert(dados.end(), bloco.begin(), bloco.end());
        aplicacao.emplace_back(2, std::move(dados));
    }
    return comBlocosFlac(flac, aplicacao, tamanho);
}

// flac whose STREAMINFO declares `quadros` frames (0: a length not known).
inline Bytes comTotalFlac(Bytes flac, std::uint64_t quadros) {
    constexpr std::size_t kTotal = 4 + 4 + 13;  // its low four bits, then four bytes
    flac[kTotal] = std::uint8_t((flac[kTotal] & 0xF0) | ((quadros >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) flac[kTotal + 1 + std::size_t(i)] = std::uint8_t(quadros >> (24 - 8 * i));
    return flac;
}

// A WAV of quadros frames of 16-bit mono silence at 48 kHz, made in memory.
inline Bytes wavMudo(std::uint32_t quadros) {
    Bytes b;
    poeTexto(b, "RIFF");
    poeLe32(b, 36 + 2 * quadros);
    poeTexto(b, "WAVEfmt ");
    for (std::uint32_t v : {16u, 0x00010001u, 48000u, 96000u, 0x00100002u}) poeLe32(b, v);
    poeTexto(b, "data");
    poeLe32(b, 2 * quadros);
    b.resize(b.size() + 2 * std::size_t(quadros), 0);
    return b;
}

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// A sine at 48 kHz on every channel written by libsndfile in the given
// container, with an optional stored loop (start, exclusive end) and root
// note (60 with a loop alone).
inline void escreverSeno(const std::filesystem::path &p, double freq, int formato, int quadros = 24000,
                         std::optional<std::pair<int, int>> loop = {}, std::optional<int> raiz = {}, int canais = 1) {
    std::filesystem::create_directories(p.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = canais;
    info.format = formato;
    SNDFILE *f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    if (loop || raiz) {
        SF_INSTRUMENT inst{};
        inst.basenote = char(raiz.value_or(60));
        inst.key_hi = inst.velocity_hi = 127;
        if (loop) {
            inst.loop_count = 1;
            inst.loops[0].mode = SF_LOOP_FORWARD;
            inst.loops[0].start = unsigned(loop->first);
            inst.loops[0].end = unsigned(loop->second);
        }
        ASSERT_TRUE(sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst));
    }
    std::vector<short> pcm(std::size_t(quadros) * std::size_t(canais), 0);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(12000 * std::sin(2 * M_PI * freq * double(i / std::size_t(canais)) / 48000));
    sf_writef_short(f, pcm.data(), quadros);
    sf_close(f);
}

inline Bytes lerArquivo(const std::filesystem::path &p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}
inline void gravarArquivo(const std::filesystem::path &p, const Bytes &b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

// A FLAC sine whose loop (start, inclusive end) and root note travel in a
// smpl chunk of its "riff" blocks, as a WAV converted by flac keeps them.
inline void escreverFlacComLoop(const std::filesystem::path &p, double freq, int quadros, int raiz,
                                std::pair<int, int> loop) {
    escreverSeno(p, freq, kFlac, quadros);
    gravarArquivo(p, comBlocosRiff(lerArquivo(p), {cabecalhoRiff(), chunkSmpl(std::uint32_t(raiz), 1, {loop})}));
}

// A FLAC of digital silence: quadros frames of canais 16-bit channels at
// 44.1 kHz in the largest blocks the format allows, each a constant subframe
// per channel, so it stays tiny whatever it decodes to (2^27 stereo frames,
// 537 MB as 16-bit PCM, take about 35 KB). A legal file, made by hand because
// encoders keep to smaller blocks.
inline Bytes flacDeSilencio(std::uint64_t quadros, int canais = 2) {
    constexpr std::uint32_t kBloco = 65535;
    const auto crc8 = [](const Bytes &b, std::size_t de) {
        std::uint8_t c = 0;
        for (std::size_t i = de; i < b.size(); ++i) {
            c ^= b[i];
            for (int k = 0; k < 8; ++k) c = std::uint8_t(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
        }
        return c;
    };
    const auto crc16 = [](const Bytes &b, std::size_t de) {
        std::uint16_t c = 0;
        for (std::size_t i = de; i < b.size(); ++i) {
            c ^= std::uint16_t(b[i] << 8);
            for (int k = 0; k < 8; ++k) c = std::uint16_t(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
        }
        return c;
    };
    Bytes b;
    poeTexto(b, "fLaC");
    for (std::uint8_t v : {0x80, 0x00, 0x00, 34}) b.push_back(v);  // the last block: STREAMINFO
    for (int i = 0; i < 2; ++i) b.insert(b.end(), {std::uint8_t(kBloco >> 8), std::uint8_t(kBloco)});
    b.insert(b.end(), 6, 0);  // frame sizes unknown
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of frames.
    const std::uint64_t campo = std::uint64_t(44100) << 44 | std::uint64_t(canais - 1) << 41 | std::uint64_t(15) << 36 |
                                (quadros & 0xFFFFFFFFFull);
    for (int s = 56; s >= 0; s -= 8) b.push_back(std::uint8_t(campo >> s));
    b.insert(b.end(), 16, 0);  // no MD5
    for (std::uint64_t n = 0, feitos = 0; feitos < quadros; ++n) {
        const std::uint32_t tamanho = std::uint32_t(std::min<std::uint64_t>(kBloco, quadros - feitos));
        feitos += tamanho;
        const std::size_t inicio = b.size();
        // Fixed blocks, the size in 16 bits after the number, 44.1 kHz, 16 bits.
        b.insert(b.end(), {0xFF, 0xF8, 0x79, std::uint8_t((canais - 1) << 4 | 0x08)});
        if (n < 0x80) {
            b.push_back(std::uint8_t(n));
        } else if (n < 0x800) {
            b.insert(b.end(), {std::uint8_t(0xC0 | n >> 6), std::uint8_t(0x80 | (n & 0x3F))});
        } else {
            b.insert(b.end(), {std::uint8_t(0xE0 | n >> 12), std::uint8_t(0x80 | (n >> 6 & 0x3F)),
                               std::uint8_t(0x80 | (n & 0x3F))});
        }
        b.insert(b.end(), {std::uint8_t((tamanho - 1) >> 8), std::uint8_t(tamanho - 1)});
        b.push_back(crc8(b, inicio));
        for (int c = 0; c < canais; ++c) b.insert(b.end(), {0x00, 0x00, 0x00});  // CONSTANT 0
        const std::uint16_t crc = crc16(b, inicio);
        b.insert(b.end(), {std::uint8_t(crc >> 8), std::uint8_t(crc)});
    }
    return b;
}

}  // namespace apoio
