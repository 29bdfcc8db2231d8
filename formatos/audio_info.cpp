#include "audio_info.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "erro.h"

namespace formatos {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool id4(Bytes b, std::size_t off, const char *id) {
    return off + 4 <= b.size() && std::memcmp(b.data() + off, id, 4) == 0;
}

std::uint32_t le32(Bytes b, std::size_t o) {
    return std::uint32_t(b[o]) | std::uint32_t(b[o + 1]) << 8 | std::uint32_t(b[o + 2]) << 16 |
           std::uint32_t(b[o + 3]) << 24;
}
std::uint32_t be32(Bytes b, std::size_t o) {
    return std::uint32_t(b[o]) << 24 | std::uint32_t(b[o + 1]) << 16 | std::uint32_t(b[o + 2]) << 8 |
           std::uint32_t(b[o + 3]);
}
std::uint16_t be16(Bytes b, std::size_t o) { return std::uint16_t(b[o] << 8 | b[o + 1]); }

struct Bloco {
    std::size_t ini;       // the chunk's 8-byte header
    std::uint32_t tam;     // declared size
    std::size_t presente;  // bytes of the chunk (header included) inside the data
};

// Walks RIFF/IFF chunks from offset inicio; sizes may lie, so every step is
// computed in 64 bits and the visitor sees how much of the chunk is present.
template <typename Visita>
void percorrer(Bytes b, bool bigEndian, Visita &&visita, std::size_t inicio = 12) {
    std::uint64_t off = inicio;
    while (off + 8 <= b.size()) {
        const auto o = std::size_t(off);
        const std::uint32_t tam = bigEndian ? be32(b, o + 4) : le32(b, o + 4);
        const std::size_t presente = std::size_t(std::min<std::uint64_t>(b.size() - off, 8ull + tam));
        visita(b.subspan(o, 4), Bloco{o, tam, presente});
        off += 8ull + tam + (tam & 1u);
    }
}

bool igual(Bytes id, const char *s) { return std::memcmp(id.data(), s, 4) == 0; }

// The smpl and inst chunks of a RIFF chunk list starting at inicio.
void lerWav(Bytes b, InfoAudio &info, std::size_t inicio = 12) {
    percorrer(
        b, false,
        [&](Bytes id, const Bloco &c) {
            if (igual(id, "smpl") && c.tam >= 36 && c.presente >= 44) {
                const std::uint32_t nota = le32(b, c.ini + 20);
                if (nota <= 127) info.raiz = int(nota);
                // Loop records past the chunk's end belong to the next chunk.
                const std::uint32_t n = le32(b, c.ini + 36);
                for (std::uint64_t i = 0; i < n; ++i) {
                    const std::uint64_t rec = c.ini + 44 + 24 * i;
                    if (rec + 24 > c.ini + c.presente) break;
                    const auto r = std::size_t(rec);
                    info.loops.push_back({le32(b, r + 8), std::int64_t(le32(b, r + 12)) + 1});
                }
            } else if (igual(id, "inst") && c.tam > 6 && c.presente >= 10 && !info.raiz) {
                const int nota = b[c.ini + 8];
                if (nota <= 127) info.raiz = nota;
            }
        },
        inicio);
}

// Whether every chunk from inicio lies whole inside b. A "data" chunk is kept
// as its header alone: its samples are the FLAC's own audio.
bool blocosInteiros(Bytes b, std::size_t inicio) {
    bool inteiros = true;
    percorrer(
        b, false,
        [&](Bytes id, const Bloco &c) {
            const bool soCabecalhoDeDados = igual(id, "data") && c.presente == 8;
            inteiros = inteiros && (c.presente == 8ull + c.tam || soCabecalhoDeDados);
        },
        inicio);
    return inteiros;
}

// One "riff" APPLICATION block of a FLAC: the RIFF header ("RIFF", size,
// "WAVE") or chunks, as flac --keep-foreign-metadata stores them. A block
// whose chunks claim more than it holds is left out whole.
void lerBlocoRiff(Bytes bloco, InfoAudio &info) {
    const std::size_t inicio = id4(bloco, 0, "RIFF") && id4(bloco, 8, "WAVE") ? 12 : 0;
    if (!blocosInteiros(bloco, inicio)) {
        info.avisos.push_back("metadados RIFF do FLAC com tamanhos inválidos: loop e nota ignorados");
        return;
    }
    lerWav(bloco, info, inicio);
}

// FLAC metadata blocks after "fLaC": a byte of last flag and type, a 24-bit
// big-endian length. Type 2 is APPLICATION, a 4-byte id before its data.
void lerFlac(Bytes b, InfoAudio &info) {
    std::size_t off = 4;
    while (off + 4 <= b.size()) {
        const bool ultimo = b[off] & 0x80;
        const int tipo = b[off] & 0x7F;
        const std::size_t tam = std::size_t(b[off + 1]) << 16 | std::size_t(b[off + 2]) << 8 | b[off + 3];
        const std::size_t dados = off + 4;
        const bool riff = tipo == 2 && tam >= 4 && id4(b, dados, "riff");
        if (tam > b.size() - dados) {
            if (riff) info.avisos.push_back("bloco RIFF do FLAC passa do fim do arquivo: loop e nota ignorados");
            return;
        }
        if (riff) lerBlocoRiff(b.subspan(dados + 4, tam - 4), info);
        if (ultimo) return;
        off = dados + tam;
    }
}

void lerAiff(Bytes b, InfoAudio &info) {
    percorrer(b, true, [&](Bytes id, const Bloco &c) {
        if (igual(id, "INST") && c.tam > 7 && c.presente >= 10) {
            const int nota = b[c.ini + 8];
            if (nota <= 127)
                info.raiz = nota;
            else
                info.raiz.reset();
        }
    });
}

// 80-bit big-endian extended real; the sign is ignored.
double estendido(Bytes b, std::size_t o) {
    const int e = ((b[o] & 0x7F) << 8) | b[o + 1];
    const std::uint64_t m = std::uint64_t(be32(b, o + 2)) << 32 | be32(b, o + 6);
    if (e == 0 && m == 0) return 0.0;
    return std::ldexp(double(m), e - 16446);
}

}  // namespace

InfoAudio infoAudio(Bytes b) {
    InfoAudio info;
    if (b.size() <= 23) return info;
    if (id4(b, 0, "RIFF") && id4(b, 8, "WAVE")) {
        info.formato = "wav";
        lerWav(b, info);
    } else if (id4(b, 0, "fLaC")) {
        info.formato = "flac";
        lerFlac(b, info);
    } else if (id4(b, 0, "OggS")) {
        info.formato = "ogg";
    } else if (id4(b, 0, "FORM") && (id4(b, 8, "AIFF") || id4(b, 8, "AIFC"))) {
        info.formato = "aiff";
        lerAiff(b, info);
    } else if ((b[0] == 'I' && b[1] == 'D' && b[2] == '3') || (b[0] == 0xFF && b[1] >= 0xE0)) {
        info.formato = "mp3";
    }
    return info;
}

PcmAiff decodificarAiff(Bytes b) {
    int canais = 0, bits = 0;
    std::uint32_t quadrosComm = 0;
    double taxa = 0;
    std::string compressao = "NONE";
    std::optional<std::uint64_t> inicioDados;
    bool taxaRuim = false;
    percorrer(b, true, [&](Bytes id, const Bloco &c) {
        if (igual(id, "COMM")) {
            if (c.presente < 26) {
                taxaRuim = true;  // a cut COMM says nothing we can trust
                return;
            }
            canais = be16(b, c.ini + 8);
            quadrosComm = be32(b, c.ini + 10);
            bits = be16(b, c.ini + 14);
            taxa = std::round(estendido(b, c.ini + 16));
            taxaRuim = !(taxa >= 0 && taxa <= double(INT_MAX));
            compressao = "NONE";
            if (c.tam > 21 && c.presente >= 30)
                compressao.assign(reinterpret_cast<const char *>(b.data() + c.ini + 26), 4);
        } else if (igual(id, "SSND") && c.presente >= 12) {
            inicioDados = std::uint64_t(c.ini) + 16 + be32(b, c.ini + 8);
        }
    });
    if (!inicioDados || canais == 0 || taxaRuim || taxa == 0) throw ErroFormato("AIFF inválido");
    const bool flutuante = compressao == "fl32" || compressao == "FL32";
    const bool le = compressao == "sowt";
    if (!flutuante && !le && compressao != "NONE" && compressao != "twos")
        throw ErroFormato("AIFF comprimido (" + compressao + ") não suportado");
    if (bits == 0 || *inicioDados > b.size()) throw ErroFormato("AIFF inválido");

    const std::size_t porAmostra = std::size_t(bits + 7) / 8;
    if (flutuante && porAmostra < 4) throw ErroFormato("AIFF inválido");
    const std::size_t porQuadro = std::size_t(canais) * porAmostra;
    const std::size_t inicio = std::size_t(*inicioDados);
    const std::size_t quadros = std::min<std::size_t>(quadrosComm, (b.size() - inicio) / porQuadro);
    const int saida = std::min(canais, 2);

    PcmAiff r{saida, {}, int(taxa)};
    r.amostras.resize(quadros * std::size_t(saida));
    for (std::size_t i = 0; i < quadros; ++i) {
        for (int j = 0; j < saida; ++j) {
            const std::size_t o = inicio + i * porQuadro + std::size_t(j) * porAmostra;
            float v;
            if (flutuante) {
                const std::uint32_t u = be32(b, o);
                std::memcpy(&v, &u, 4);
            } else {
                const std::size_t n = std::min<std::size_t>(porAmostra, 4);
                auto byte = [&](std::size_t k) { return std::uint32_t(b[le ? o + n - 1 - k : o + k]); };
                // Most significant byte first, whatever the storage order.
                switch (porAmostra) {
                case 1: v = float(std::int8_t(byte(0))) / 128.0f; break;
                case 2: v = float(std::int16_t(byte(0) << 8 | byte(1))) / 32768.0f; break;
                case 3:
                    v = float(std::int32_t((byte(0) << 24 | byte(1) << 16 | byte(2) << 8)) >> 8) / 8388608.0f;
                    break;
                default:
                    v = float(double(std::int32_t(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3))) /
                              2147483648.0);
                }
            }
            r.amostras[i * std::size_t(saida) + std::size_t(j)] = v;
        }
    }
    return r;
}

}  // namespace formatos
