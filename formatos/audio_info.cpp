#include "audio_info.h"

#include <algorithm>
#include <array>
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
std::uint16_t le16(Bytes b, std::size_t o) { return std::uint16_t(b[o] | b[o + 1] << 8); }
std::uint64_t le64(Bytes b, std::size_t o) { return std::uint64_t(le32(b, o)) | std::uint64_t(le32(b, o + 4)) << 32; }

int taxaInt(std::uint32_t hz) { return int(std::min<std::uint32_t>(hz, INT_MAX)); }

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

// The frames a WAV's data chunk holds: PCM, float, A-law and mu-law ones by
// its size and block alignment, any other codec's by its fact chunk's count.
void tamanhoWav(Bytes b, InfoAudio &info) {
    int codec = 0;
    std::uint32_t alinhamento = 0;
    std::optional<std::uint32_t> fato;
    std::optional<std::uint64_t> dados;
    percorrer(b, false, [&](Bytes id, const Bloco &c) {
        if (igual(id, "fmt ") && c.tam >= 16 && c.presente >= 24) {
            codec = le16(b, c.ini + 8);
            info.canais = le16(b, c.ini + 10);
            info.taxa = taxaInt(le32(b, c.ini + 12));
            alinhamento = le16(b, c.ini + 20);
            // WAVE_FORMAT_EXTENSIBLE names its codec in the subformat's first two bytes.
            if (codec == 0xFFFE && c.tam >= 40 && c.presente >= 34) codec = le16(b, c.ini + 32);
        } else if (igual(id, "fact") && c.tam >= 4 && c.presente >= 12) {
            fato = le32(b, c.ini + 8);
        } else if (igual(id, "data") && !dados) {
            dados = std::min<std::uint64_t>(c.tam, c.presente - 8);
        }
    });
    const bool linear = codec == 1 || codec == 3 || codec == 6 || codec == 7;
    if (linear && dados && alinhamento > 0)
        info.quadros = std::int64_t(*dados / alinhamento);
    else if (!linear && codec != 0 && fato)
        info.quadros = *fato;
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
        info.avisos.emplace_back(kAvisoRiffInvalido);
        return;
    }
    lerWav(bloco, info, inicio);
}

// STREAMINFO, from its 11th byte: 20 bits of rate, 3 of channels - 1, 5 of
// bits - 1 and 36 of total frames, 0 when the encoder did not know them.
void lerStreaminfo(Bytes s, InfoAudio &info) {
    info.taxa = int(std::uint32_t(s[10]) << 12 | std::uint32_t(s[11]) << 4 | s[12] >> 4);
    info.canais = ((s[12] >> 1) & 7) + 1;
    const std::uint64_t total = std::uint64_t(s[13] & 0x0F) << 32 | be32(s, 14);
    if (total > 0) info.quadros = std::int64_t(total);
}

// FLAC metadata blocks after "fLaC": a byte of last flag and type, a 24-bit
// big-endian length. Type 0 is STREAMINFO, type 2 APPLICATION, a 4-byte id
// before its data.
void lerFlac(Bytes b, InfoAudio &info) {
    std::size_t off = 4;
    while (off + 4 <= b.size()) {
        const bool ultimo = b[off] & 0x80;
        const int tipo = b[off] & 0x7F;
        const std::size_t tam = std::size_t(b[off + 1]) << 16 | std::size_t(b[off + 2]) << 8 | b[off + 3];
        const std::size_t dados = off + 4;
        const bool riff = tipo == 2 && tam >= 4 && id4(b, dados, "riff");
        if (tam > b.size() - dados) {
            if (riff) info.avisos.emplace_back(kAvisoRiffAlemDoFim);
            return;
        }
        if (tipo == 0 && tam >= 34) lerStreaminfo(b.subspan(dados, 34), info);
        if (riff) lerBlocoRiff(b.subspan(dados + 4, tam - 4), info);
        if (ultimo) return;
        off = dados + tam;
    }
}

// An Ogg page: "OggS", version 0, flags, the granule position, the stream's
// serial number, a sequence number, a CRC, and a table of segment lengths
// whose sum is the length of the body after it.
struct PaginaOgg {
    std::size_t corpo, fim;
    std::int64_t granulo;
    std::uint32_t serie;
};

std::optional<PaginaOgg> paginaOgg(Bytes b, std::size_t o) {
    if (o + 27 > b.size() || !id4(b, o, "OggS") || b[o + 4] != 0) return std::nullopt;
    const std::size_t corpo = o + 27 + b[o + 26];
    if (corpo > b.size()) return std::nullopt;
    std::size_t tam = 0;
    for (std::size_t i = o + 27; i < corpo; ++i) tam += b[i];
    if (tam > b.size() - corpo) return std::nullopt;
    return PaginaOgg{corpo, corpo + tam, std::int64_t(le64(b, o + 6)), le32(b, o + 14)};
}

// The page that ends the file, searched back from the end over the longest
// a page can be.
std::optional<PaginaOgg> ultimaPaginaOgg(Bytes b) {
    constexpr std::size_t kMaiorPagina = 27 + 255 + 255 * 255;
    if (b.size() < 27) return std::nullopt;
    const std::size_t ate = b.size() > kMaiorPagina ? b.size() - kMaiorPagina : 0;
    for (std::size_t o = b.size() - 26; o-- > ate;) {
        const auto p = paginaOgg(b, o);
        if (p && p->fim == b.size()) return p;
    }
    return std::nullopt;
}

// The rate the engine's Opus decoder picks: the lowest Opus rate at or above
// the rate the encoder was given.
int taxaOpus(std::uint32_t entrada) {
    for (int t : {8000, 12000, 16000, 24000}) {
        if (entrada <= std::uint32_t(t)) return t;
    }
    return 48000;
}

// The first page holds the codec's identification header: Vorbis ("\x01vorbis",
// version, channels, rate) or Opus ("OpusHead", version, channels, pre-skip,
// input rate). The last granule position is the length, at 48 kHz and with
// the pre-skip in it for Opus. A file whose last page belongs to another
// stream is chained, and its length is not told.
void lerOgg(Bytes b, InfoAudio &info) {
    const auto primeira = paginaOgg(b, 0);
    if (!primeira) return;
    const Bytes id = b.subspan(primeira->corpo, primeira->fim - primeira->corpo);
    std::int64_t descarte = 0, granulosPorSegundo = 0;
    if (id.size() >= 16 && std::memcmp(id.data(), "\x01vorbis", 7) == 0) {
        info.canais = id[11];
        info.taxa = taxaInt(le32(id, 12));
        granulosPorSegundo = info.taxa;
    } else if (id.size() >= 19 && std::memcmp(id.data(), "OpusHead", 8) == 0) {
        info.canais = id[9];
        descarte = le16(id, 10);
        info.taxa = taxaOpus(le32(id, 12));
        granulosPorSegundo = 48000;
    } else {
        return;
    }
    const auto ultima = ultimaPaginaOgg(b);
    if (!ultima || ultima->serie != primeira->serie || ultima->granulo < 0 || granulosPorSegundo <= 0) return;
    // The rate is at most the granules' own, so the product stays in range.
    const std::int64_t g = std::max<std::int64_t>(0, ultima->granulo - descarte);
    info.quadros = g / granulosPorSegundo * info.taxa + g % granulosPorSegundo * info.taxa / granulosPorSegundo;
}

// The first MPEG audio frame after an ID3v2 tag. Its header gives the
// version, layer, bitrate, rate and mode; a Xing, Info or VBRI header in it
// the count of frames, else the count is the size over this frame's length.
void lerMp3(Bytes b, InfoAudio &info) {
    std::size_t o = 0;
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0) {
        const std::size_t tag = std::size_t(b[6] & 0x7F) << 21 | std::size_t(b[7] & 0x7F) << 14 |
                                std::size_t(b[8] & 0x7F) << 7 | std::size_t(b[9] & 0x7F);
        o = 10 + tag + (b[5] & 0x10 ? 10 : 0);
    }
    // Some writers pad the tag's end: the sync is looked for a little further.
    const std::size_t ate = std::min(b.size(), o + 4096);
    while (o + 4 <= ate && !(b[o] == 0xFF && (b[o + 1] & 0xE0) == 0xE0)) ++o;
    if (o + 4 > ate) return;
    const int versao = (b[o + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int camada = 4 - ((b[o + 1] >> 1) & 3);
    const int indiceBitrate = b[o + 2] >> 4, indiceTaxa = (b[o + 2] >> 2) & 3;
    if (versao == 1 || camada == 4 || indiceBitrate == 0 || indiceBitrate == 15 || indiceTaxa == 3) return;
    static constexpr int kBitrates[2][3][14] = {{{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                                 {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                                 {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                                {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                                 {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                                 {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    const bool mpeg1 = versao == 3;
    const std::int64_t bitrate = std::int64_t(kBitrates[mpeg1 ? 0 : 1][camada - 1][indiceBitrate - 1]) * 1000;
    const int taxa = std::array{44100, 48000, 32000}[std::size_t(indiceTaxa)] >> (mpeg1 ? 0 : versao == 2 ? 1 : 2);
    const bool mono = (b[o + 3] >> 6) == 3;
    const std::int64_t porQuadro = camada == 1 ? 384 : camada == 3 && !mpeg1 ? 576 : 1152;
    info.canais = mono ? 1 : 2;
    info.taxa = taxa;

    const std::size_t lado = o + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    std::optional<std::uint32_t> quadrosMpeg;
    if ((id4(b, lado, "Xing") || id4(b, lado, "Info")) && lado + 12 <= b.size() && (be32(b, lado + 4) & 1))
        quadrosMpeg = be32(b, lado + 8);
    else if (id4(b, o + 36, "VBRI") && o + 36 + 18 <= b.size())
        quadrosMpeg = be32(b, o + 36 + 14);
    if (!quadrosMpeg) {
        const std::int64_t comprimento = camada == 1 ? (12 * bitrate / taxa) * 4 : porQuadro / 8 * bitrate / taxa;
        const bool id3v1 = b.size() >= 128 && std::memcmp(b.data() + b.size() - 128, "TAG", 3) == 0;
        const std::size_t fimAudio = id3v1 ? b.size() - 128 : b.size();
        quadrosMpeg = std::uint32_t(std::int64_t(fimAudio - std::min(fimAudio, o)) / comprimento);
    }
    info.quadros = std::int64_t(*quadrosMpeg) * porQuadro;
}

// 80-bit big-endian extended real; the sign is ignored.
double estendido(Bytes b, std::size_t o) {
    const int e = ((b[o] & 0x7F) << 8) | b[o + 1];
    const std::uint64_t m = std::uint64_t(be32(b, o + 2)) << 32 | be32(b, o + 6);
    if (e == 0 && m == 0) return 0.0;
    return std::ldexp(double(m), e - 16446);
}

// An AIFF's COMM chunk (the last one counts) and where its SSND data starts.
struct CabecalhoAiff {
    int canais = 0, bits = 0;
    std::uint32_t quadros = 0;
    double taxa = 0;
    bool taxaRuim = false;
    std::string compressao = "NONE";
    std::optional<std::uint64_t> inicioDados;
    std::size_t porAmostra() const { return std::size_t(bits + 7) / 8; }
};

CabecalhoAiff cabecalhoAiff(Bytes b) {
    CabecalhoAiff h;
    percorrer(b, true, [&](Bytes id, const Bloco &c) {
        if (igual(id, "COMM")) {
            if (c.presente < 26) {
                h.taxaRuim = true;  // a cut COMM says nothing we can trust
                return;
            }
            h.canais = be16(b, c.ini + 8);
            h.quadros = be32(b, c.ini + 10);
            h.bits = be16(b, c.ini + 14);
            h.taxa = std::round(estendido(b, c.ini + 16));
            h.taxaRuim = !(h.taxa >= 0 && h.taxa <= double(INT_MAX));
            h.compressao = "NONE";
            if (c.tam > 21 && c.presente >= 30)
                h.compressao.assign(reinterpret_cast<const char *>(b.data() + c.ini + 26), 4);
        } else if (igual(id, "SSND") && c.presente >= 12) {
            h.inicioDados = std::uint64_t(c.ini) + 16 + be32(b, c.ini + 8);
        }
    });
    return h;
}

// The frames the COMM chunk declares, as far as the data holds them.
std::optional<std::size_t> quadrosAiff(const CabecalhoAiff &h, std::size_t tamanho) {
    if (!h.inicioDados || *h.inicioDados > tamanho || h.canais == 0 || h.bits == 0) return std::nullopt;
    const std::size_t porQuadro = std::size_t(h.canais) * h.porAmostra();
    return std::min<std::size_t>(h.quadros, (tamanho - std::size_t(*h.inicioDados)) / porQuadro);
}

void lerAiff(Bytes b, InfoAudio &info) {
    const CabecalhoAiff h = cabecalhoAiff(b);
    if (!h.taxaRuim) {
        info.canais = h.canais;
        info.taxa = int(h.taxa);
    }
    if (const auto quadros = quadrosAiff(h, b.size())) info.quadros = std::int64_t(*quadros);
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

}  // namespace

InfoAudio infoAudio(Bytes b) {
    InfoAudio info;
    if (b.size() <= 23) return info;
    if (id4(b, 0, "RIFF") && id4(b, 8, "WAVE")) {
        info.formato = "wav";
        lerWav(b, info);
        tamanhoWav(b, info);
    } else if (id4(b, 0, "fLaC")) {
        info.formato = "flac";
        lerFlac(b, info);
    } else if (id4(b, 0, "OggS")) {
        info.formato = "ogg";
        lerOgg(b, info);
    } else if (id4(b, 0, "FORM") && (id4(b, 8, "AIFF") || id4(b, 8, "AIFC"))) {
        info.formato = "aiff";
        lerAiff(b, info);
    } else if ((b[0] == 'I' && b[1] == 'D' && b[2] == '3') || (b[0] == 0xFF && b[1] >= 0xE0)) {
        info.formato = "mp3";
        lerMp3(b, info);
    }
    return info;
}

PcmAiff decodificarAiff(Bytes b) {
    const CabecalhoAiff h = cabecalhoAiff(b);
    if (!h.inicioDados || h.canais == 0 || h.taxaRuim || h.taxa == 0) throw ErroFormato("AIFF inválido");
    const bool flutuante = h.compressao == "fl32" || h.compressao == "FL32";
    const bool le = h.compressao == "sowt";
    if (!flutuante && !le && h.compressao != "NONE" && h.compressao != "twos")
        throw ErroFormato("AIFF comprimido (" + h.compressao + ") não suportado");
    const auto quadros = quadrosAiff(h, b.size());
    if (!quadros) throw ErroFormato("AIFF inválido");
    const std::size_t porAmostra = h.porAmostra();
    if (flutuante && porAmostra < 4) throw ErroFormato("AIFF inválido");
    const std::size_t porQuadro = std::size_t(h.canais) * porAmostra;
    const auto inicio = std::size_t(*h.inicioDados);
    const int canais = h.canais;
    const int saida = std::min(canais, 2);

    PcmAiff r{saida, {}, int(h.taxa)};
    r.amostras.resize(*quadros * std::size_t(saida));
    for (std::size_t i = 0; i < *quadros; ++i) {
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
