/*
 * Reads an NCW file in three steps: the fixed header is copied into an Ncw and checked against the
 * file's length, the block table is checked whole, then the blocks are decoded one after another.
 * Blocos does the last two, and both public decoders drive it with a callback that receives one
 * word at a time, so PCM and WAV output share a single decoding path. Samples travel as unsigned
 * 32-bit words, whose wrap-around is defined, and are narrowed only when WAV bytes are written.
 * Output size is checked before the output buffer is reserved.
 */
#include "ncw.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "erro.h"

namespace formatos::ncw {
namespace {

// The two accepted signatures differ only in the fifth byte, and ncwInfo treats them alike.
constexpr std::uint8_t kAssinaturas[2][8] = {
    {0x01, 0xA8, 0x9E, 0xD6, 0x31, 0x01, 0x00, 0x00},
    {0x01, 0xA8, 0x9E, 0xD6, 0x30, 0x01, 0x00, 0x00},
};
constexpr std::uint8_t kAssinaturaBloco[4] = {0x16, 0x0C, 0x9A, 0x3E};
// Per channel: signature at 0, base value at 4, bit width at 8, flags at 10. The last four bytes
// are not read.
constexpr std::size_t kCabecalhoCanal = 16;
// A channel header and the smallest body, 512 one-bit values.
constexpr std::int64_t kMinimoCanal = 80;
// Also bounds the decoding buffer: 32 channels of 512 words take 64 KiB.
constexpr int kMaxCanais = 32;
constexpr std::size_t kCabecalhoWav = 44;

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void falha(const std::string &texto) { throw ErroFormato("NCW: " + texto); }

std::uint16_t le16(Bytes b, std::size_t off) { return static_cast<std::uint16_t>(b[off] | b[off + 1] << 8); }
// The casts come before the shifts: a byte promotes to signed int, and one of 0x80 or more shifted
// by 24 would reach the sign bit. Callers check the bounds.
std::uint32_t le32(Bytes b, std::size_t off) {
    return static_cast<std::uint32_t>(b[off]) | static_cast<std::uint32_t>(b[off + 1]) << 8 |
           static_cast<std::uint32_t>(b[off + 2]) << 16 | static_cast<std::uint32_t>(b[off + 3]) << 24;
}

// One offset per block, rounded up, plus a closing offset: 513 frames give 1024 / 512 + 1 = 3
// entries, and zero frames give 1. The 64-bit sum keeps frame counts near 2^32 from wrapping.
std::uint64_t entradasDaTabela(const Ncw &n) {
    return (std::uint64_t{n.quadros} + kQuadrosPorBloco - 1) / kQuadrosPorBloco + 1;
}

// Everything after the signature, against the file's length.
void conferir(const Ncw &n, std::uint64_t tamanho) {
    if (n.canais < 1 || n.canais > kMaxCanais) falha(std::to_string(n.canais) + " canais");
    if (n.bits != 8 && n.bits != 16 && n.bits != 24 && n.bits != 32)
        falha(std::to_string(n.bits) + " bits por amostra");
    if (n.taxa < 1 || n.taxa > 384000) falha("taxa " + std::to_string(n.taxa) + " Hz inválida");
    if (n.offTabela < kCabecalho) falha("a tabela de blocos invade o cabeçalho");
    // Must come before the subtraction below, which is unsigned and would wrap.
    if (n.offDados < n.offTabela) falha("os dados começam antes da tabela de blocos");
    const std::uint64_t entradas = entradasDaTabela(n);
    const std::uint64_t tamTabela = n.offDados - n.offTabela;
    if (tamTabela != 4 * entradas) {
        falha("tabela de " + std::to_string(tamTabela) + " bytes para " + std::to_string(entradas) +
              " entradas (esperava " + std::to_string(4 * entradas) + ")");
    }
    // As the data starts where the table ends, this also places the whole table inside the file,
    // which lerTabela relies on. The sum is 64-bit because two 32-bit fields can exceed 2^32.
    const std::uint64_t fim = std::uint64_t{n.offDados} + n.tamDados;
    if (fim > tamanho) falha("dados truncados (faltam " + std::to_string(fim - tamanho) + " bytes)");
}

void conferirSaida(std::uint64_t bytes) {
    if (bytes > kMaxSaida)
        falha("saída de " + std::to_string(bytes) + " bytes passa do limite de " + std::to_string(kMaxSaida));
}

// 512 values of w bits, least significant bit first, each a w-bit two's
// complement number; deltas from base, or the samples themselves.
void desempacotar(Bytes corpo, int w, bool delta, std::uint32_t base, std::uint32_t *saida) {
    // Shifting a 64-bit one keeps w = 32 defined. The caller guarantees w from 1 to 32 and a body
    // of exactly 64 * w bytes.
    const std::uint64_t mascara = (std::uint64_t{1} << w) - 1;
    const std::uint32_t sinal = std::uint32_t{1} << (w - 1);
    std::uint64_t acumulado = 0;
    int bits = 0;
    std::size_t pos = 0;
    std::uint32_t amostra = base;
    for (std::uint32_t l = 0; l < kQuadrosPorBloco; ++l) {
        // At most w - 1 bits are left over before a byte is added, so the accumulator never holds
        // more than 39 bits.
        while (bits < w) {
            acumulado |= std::uint64_t{corpo[pos++]} << bits;
            bits += 8;
        }
        // Sign extension without a branch: for w = 4 the bits 1111 give (15 ^ 8) - 8 = -1, and
        // 0111 gives (7 ^ 8) - 8 = 7.
        const std::uint32_t v = (static_cast<std::uint32_t>(acumulado & mascara) ^ sinal) - sinal;
        acumulado >>= w;
        bits -= w;
        if (delta) {
            // Stored before the delta is added, so the first sample is base itself: base 100 with
            // deltas 3 and -1 gives 100, 103, 102. The last delta of a block affects no output.
            saida[l] = amostra;
            amostra += v;
        } else {
            saida[l] = v;
        }
    }
}

// left = mid + side, right = mid - side.
void misturarMidSide(std::uint32_t *meio, std::uint32_t *lado, bool flutuante) {
    for (std::uint32_t l = 0; l < kQuadrosPorBloco; ++l) {
        if (flutuante) {
            const double m = std::bit_cast<float>(meio[l]), s = std::bit_cast<float>(lado[l]);
            meio[l] = std::bit_cast<std::uint32_t>(static_cast<float>(m + s));
            lado[l] = std::bit_cast<std::uint32_t>(static_cast<float>(m - s));
        } else {
            // Both inputs are copied first, because the first write replaces the mid value that
            // the second still needs.
            const std::uint32_t m = meio[l], s = lado[l];
            meio[l] = m + s;
            lado[l] = m - s;
        }
    }
}

// The block table, checked whole before anything is decoded or allocated,
// and the blocks decoded one at a time into one buffer per channel.
class Blocos {
public:
    // The header is checked again because ncwParaPcm takes it from its caller, and nothing ties it
    // to these bytes. The order matters: lerTabela reads offsets that conferir has bounded.
    Blocos(Bytes bytes, const Ncw &n) : bytes_(bytes), n_(n) {
        conferir(n, bytes.size());
        lerTabela();
    }

    // The number of words decodificar will emit, known before decoding so that callers can check
    // and reserve. Two channels of 700 frames need two blocks, and min(700, 1024) * 2 gives 1400.
    std::uint64_t palavras() const {
        const std::uint64_t blocos = tabela_.size() < 2 ? 0 : tabela_.size() - 1;
        return std::uint64_t(n_.canais) * std::min<std::uint64_t>(n_.quadros, blocos * kQuadrosPorBloco);
    }

    // Hands every word to emitir, frame by frame; whether they are floats.
    template <class Emitir>
    bool decodificar(Emitir emitir) {
        std::vector<std::uint32_t> canais(std::size_t(n_.canais) * kQuadrosPorBloco);
        for (std::size_t i = 0; i + 1 < tabela_.size(); ++i) {
            bloco(i, canais);
            // Only the last block can be partial: 700 frames emit 512 and then 188, although both
            // blocks are decoded in full.
            const std::int64_t resto = std::int64_t{n_.quadros} - std::int64_t(i) * kQuadrosPorBloco;
            const auto quadros = static_cast<std::uint32_t>(std::clamp<std::int64_t>(resto, 0, kQuadrosPorBloco));
            for (std::uint32_t q = 0; q < quadros; ++q) {
                for (int k = 0; k < n_.canais; ++k) emitir(canais[std::size_t(k) * kQuadrosPorBloco + q]);
            }
        }
        // With zero frames there is no block to set the flag, and the result is reported as
        // integer samples.
        return flutuante_.value_or(false);
    }

private:
    void lerTabela() {
        tabela_.resize((n_.offDados - n_.offTabela) / 4);
        for (std::size_t i = 0; i < tabela_.size(); ++i) tabela_[i] = le32(bytes_, n_.offTabela + 4 * i);
        // A single entry means zero frames: there is no block to check, and its value is not
        // looked at.
        if (tabela_.size() < 2) return;
        if (tabela_.front() != 0) falha("o primeiro bloco não começa em zero");
        if (tabela_.back() != n_.tamDados) falha("sentinela da tabela difere do tamanho dos dados");
        for (std::size_t i = 0; i + 1 < tabela_.size(); ++i) {
            if (tabela_[i + 1] > n_.tamDados) falha("offsets de bloco fora de ordem");
            // The signed 64-bit difference turns a backward offset into a negative length, which
            // fails the same test as a block that is too short. Two channels need at least 160
            // bytes.
            const std::int64_t comprimento = std::int64_t{tabela_[i + 1]} - tabela_[i];
            if (comprimento < kMinimoCanal * n_.canais) {
                falha("bloco " + std::to_string(i) + " menor que o mínimo do canal (" + std::to_string(comprimento) +
                      " bytes)");
            }
        }
    }

    // The flags of a block's first channel: mid/side, float samples.
    bool bandeiras(std::size_t i, std::uint16_t bits) {
        const bool midSide = bits & 1, flutuante = bits & 2;
        if (midSide && n_.canais != 2) falha("mid/side com " + std::to_string(n_.canais) + " canais");
        if (flutuante && n_.bits != 32) falha("ponto flutuante com " + std::to_string(n_.bits) + " bits por amostra");
        // The output carries one format for all samples, so the first block decides and later ones
        // must agree.
        if (flutuante_ && *flutuante_ != flutuante) {
            falha("o bloco " + std::to_string(i) + " discorda dos anteriores sobre ponto flutuante");
        }
        flutuante_ = flutuante;
        return midSide;
    }

    void bloco(std::size_t i, std::vector<std::uint32_t> &canais) {
        std::size_t pos = std::size_t{n_.offDados} + tabela_[i];
        const std::size_t fim = std::size_t{n_.offDados} + tabela_[i + 1];
        bool midSide = false;
        for (int k = 0; k < n_.canais; ++k) {
            // The header must fit before its fields are read, and the body is checked the same way
            // before it is unpacked.
            if (pos + kCabecalhoCanal > fim)
                falha("bloco " + std::to_string(i) + " cortado no canal " + std::to_string(k));
            if (std::memcmp(&bytes_[pos], kAssinaturaBloco, sizeof kAssinaturaBloco) != 0) {
                falha("bloco " + std::to_string(i) + " sem assinatura no canal " + std::to_string(k));
            }
            const std::uint32_t base = le32(bytes_, pos + 4);
            // The sign selects the coding: positive means deltas of that many bits, negative means
            // raw samples of the absolute width, and zero means raw samples at the file's own
            // depth. The absolute value is taken as int, so -32768 becomes 32768 and is refused
            // below.
            const auto largura = static_cast<std::int16_t>(le16(bytes_, pos + 8));
            if (k == 0) midSide = bandeiras(i, le16(bytes_, pos + 10));
            const int w = largura == 0 ? n_.bits : std::abs(int{largura});
            if (w > 32) falha("largura " + std::to_string(largura) + " bits no bloco " + std::to_string(i));
            // 512 values of w bits are 64 * w bytes, so 16 bits take 1024.
            const std::size_t corpo = 64 * std::size_t(w);
            pos += kCabecalhoCanal;
            if (pos + corpo > fim) falha("corpo do bloco passa do limite (" + std::to_string(corpo) + " bytes)");
            desempacotar(bytes_.subspan(pos, corpo), w, largura > 0, base, &canais[std::size_t(k) * kQuadrosPorBloco]);
            pos += corpo;
        }
        // Mixing waits until both channels are unpacked. Reading channel 0 has set flutuante_ and
        // made sure that there are exactly two channels.
        if (midSide) misturarMidSide(canais.data(), canais.data() + kQuadrosPorBloco, *flutuante_);
    }

    Bytes bytes_;
    // Held by reference, so the Ncw must outlive this object.
    const Ncw &n_;
    std::vector<std::uint32_t> tabela_;
    std::optional<bool> flutuante_;
};

void escrever16(std::uint8_t *p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void escrever32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void cabecalhoWav(std::uint8_t *p, const Ncw &n, std::uint32_t dados, bool flutuante) {
    const auto b = static_cast<std::uint32_t>(n.bits / 8);
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36. The kMaxSaida check made
    // beforehand keeps the sum within 32 bits.
    escrever32(p + 4, 36 + dados);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    escrever32(p + 16, 16);
    // Format code 3 is IEEE float and 1 is integer PCM.
    escrever16(p + 20, flutuante ? 3 : 1);
    escrever16(p + 22, static_cast<std::uint16_t>(n.canais));
    escrever32(p + 24, n.taxa);
    escrever32(p + 28, static_cast<std::uint32_t>(n.canais) * n.taxa * b);
    escrever16(p + 32, static_cast<std::uint16_t>(b * static_cast<std::uint32_t>(n.canais)));
    escrever16(p + 34, static_cast<std::uint16_t>(n.bits));
    std::memcpy(p + 36, "data", 4);
    escrever32(p + 40, dados);
}

}  // namespace

Ncw ncwInfo(Bytes bytes) {
    // Checked first, so the fixed-offset reads below stay in bounds.
    if (bytes.size() < kCabecalho) {
        falha("arquivo curto (" + std::to_string(bytes.size()) + " bytes, o cabeçalho tem " +
              std::to_string(kCabecalho) + ")");
    }
    if (std::memcmp(bytes.data(), kAssinaturas[0], 8) != 0 && std::memcmp(bytes.data(), kAssinaturas[1], 8) != 0) {
        falha("assinatura desconhecida");
    }
    Ncw n;
    n.canais = le16(bytes, 8);
    n.bits = le16(bytes, 10);
    n.taxa = le32(bytes, 12);
    n.quadros = le32(bytes, 16);
    n.offTabela = le32(bytes, 20);
    n.offDados = le32(bytes, 24);
    n.tamDados = le32(bytes, 28);
    conferir(n, bytes.size());
    return n;
}

PcmNcw ncwParaPcm(Bytes bytes, const Ncw &info) {
    Blocos blocos(bytes, info);
    // Each word takes four bytes here, whatever the file's own depth.
    conferirSaida(4 * blocos.palavras());
    PcmNcw pcm;
    // Reserved, not filled: a damaged block costs no more than it decoded.
    pcm.amostras.reserve(blocos.palavras());
    pcm.flutuante = blocos.decodificar([&pcm](std::uint32_t palavra) { pcm.amostras.push_back(palavra); });
    return pcm;
}

std::vector<std::uint8_t> ncwParaWav(Bytes bytes) {
    const Ncw info = ncwInfo(bytes);
    Blocos blocos(bytes, info);
    const auto b = static_cast<std::uint64_t>(info.bits / 8);
    const std::uint64_t dados = b * blocos.palavras();
    conferirSaida(kCabecalhoWav + dados);
    // The header's space is set aside first and filled last, because only decoding tells whether
    // the samples are float.
    std::vector<std::uint8_t> wav(kCabecalhoWav);
    wav.reserve(kCabecalhoWav + dados);
    const bool flutuante = blocos.decodificar([&wav, b](std::uint32_t palavra) {
        if (b == 1) {
            // Adding 128 moves the signed range up: -128 becomes 0, 0 becomes 128 and 127 becomes
            // 255.
            wav.push_back(static_cast<std::uint8_t>(palavra + 128));  // unsigned 8-bit samples
            return;
        }
        // Writes the low b bytes, lowest first: the 24-bit value 0x123456 becomes 56 34 12.
        for (std::uint64_t i = 0; i < b; ++i) wav.push_back(static_cast<std::uint8_t>(palavra >> (8 * i)));
    });
    cabecalhoWav(wav.data(), info, static_cast<std::uint32_t>(dados), flutuante);
    return wav;
}

}  // namespace formatos::ncw
