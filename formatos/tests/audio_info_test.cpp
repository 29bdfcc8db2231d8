#include "audio_info.h"
#include "audio_riff.h"
#include "erro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using apoio::Bytes;
using apoio::chunkSmpl;
using formatos::decodificarAiff;
using formatos::ErroFormato;
using formatos::infoAudio;
using formatos::LoopAudio;
constexpr auto put = apoio::poeTexto;
constexpr auto le32 = apoio::poeLe32;

void be32(Bytes &b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void be16(Bytes &b, std::uint16_t v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

Bytes riff(const std::vector<Bytes> &blocos, const char *tipo = "WAVE") {
    Bytes b;
    put(b, "RIFF");
    le32(b, 4);
    put(b, tipo);
    for (const auto &c : blocos) b.insert(b.end(), c.begin(), c.end());
    return b;
}

Bytes fmt() {
    Bytes c;
    put(c, "fmt ");
    le32(c, 16);
    c.resize(c.size() + 16, 0);
    return c;
}

Bytes inst(std::uint8_t nota) {
    Bytes c;
    put(c, "inst");
    le32(c, 7);
    c.insert(c.end(), {nota, 0, 0, 0, 0, 0, 0, 0});  // 7 bytes and the pad
    return c;
}

TEST(InfoAudio, FormatosPelosPrimeirosBytes) {
    const Bytes wav = riff({fmt()});
    EXPECT_EQ(infoAudio(Bytes(wav.begin(), wav.begin() + 23)).formato, "");
    EXPECT_EQ(infoAudio(Bytes(wav.begin(), wav.begin() + 24)).formato, "wav");
    EXPECT_EQ(infoAudio(riff({fmt()}, "AVI ")).formato, "");
    struct Caso {
        std::string inicio;
        std::string formato;
    };
    for (const auto &c : std::vector<Caso>{{"fLaC", "flac"},
                                           {"OggS", "ogg"},
                                           {"ID3\x04", "mp3"},
                                           {"\xFF\xFB", "mp3"},
                                           {"\xFF\xD0", ""},
                                           {"FORMxxxxAIFC", "aiff"},
                                           {"FORMxxxxAIFX", ""}}) {
        Bytes b(c.inicio.begin(), c.inicio.end());
        b.resize(24, 0);
        EXPECT_EQ(infoAudio(b).formato, c.formato) << c.inicio;
    }
}

TEST(InfoAudio, RaizELoopsDoWav) {
    EXPECT_EQ(infoAudio(riff({chunkSmpl(200, 0, {}), inst(62)})).raiz, 62);
    EXPECT_EQ(infoAudio(riff({chunkSmpl(60, 0, {}), inst(62)})).raiz, 60);
    EXPECT_EQ(infoAudio(riff({inst(62), chunkSmpl(60, 0, {})})).raiz, 60);
    EXPECT_FALSE(infoAudio(riff({inst(200)})).raiz);
    EXPECT_FALSE(infoAudio(riff({fmt()})).raiz);

    const auto info = infoAudio(riff({chunkSmpl(60, 3, {{1000, 1999}, {5, 9999}})}));
    EXPECT_EQ(info.loops, (std::vector<LoopAudio>{{1000, 2000}, {5, 10000}}));
    // Loops of several smpl chunks add up.
    EXPECT_EQ(infoAudio(riff({chunkSmpl(60, 1, {{0, 9}}), chunkSmpl(61, 1, {{2, 3}})})).loops.size(), 2u);
}

TEST(InfoAudio, BlocosMentirososNaoPassamDoFim) {
    // A chunk size far beyond the data, a loop count of four billion and a
    // size that wraps 32-bit arithmetic all stop the walk safely.
    Bytes b = riff({chunkSmpl(60, 0xFFFFFFFF, {{1, 2}})});
    EXPECT_EQ(infoAudio(b).loops.size(), 1u);
    Bytes c = riff({fmt()});
    c[16] = c[17] = c[18] = c[19] = 0xFF;
    EXPECT_EQ(infoAudio(c).formato, "wav");
    Bytes d = riff({fmt(), inst(64)});
    d.erase(d.end() - 6, d.end());  // the inst chunk keeps exactly the 10 bytes its note needs
    EXPECT_EQ(infoAudio(d).raiz, 64);
    d.pop_back();
    EXPECT_FALSE(infoAudio(d).raiz);
}

// A 48 kHz sine that libsndfile wrote in a container, and what libsndfile
// reads back from it.
struct Escrito {
    Bytes bytes;
    SF_INFO lido{};
};

Escrito escrito(int formato, int quadros = 4800, int canais = 1) {
    const auto p = std::filesystem::temp_directory_path() / ("orvalis_audio_info_" + std::to_string(::getpid()));
    apoio::escreverSeno(p, 440, formato, quadros, {}, {}, canais);
    Escrito e{apoio::lerArquivo(p)};
    if (SNDFILE *f = sf_open(p.c_str(), SFM_READ, &e.lido)) sf_close(f);
    std::filesystem::remove(p);
    return e;
}

// A FLAC made by libsndfile, with chunks added the way flac keeps a WAV's.
Bytes flac(const std::vector<Bytes> &blocos, std::optional<std::uint32_t> tamanho = {}) {
    return apoio::comBlocosRiff(escrito(apoio::kFlac).bytes, blocos, tamanho);
}

TEST(InfoAudio, LoopERaizDosBlocosRiffDoFlac) {
    // The header and each chunk in a block of its own, as flac writes them, or all in one block.
    const Bytes c = chunkSmpl(62, 1, {{1000, 2999}});
    Bytes junto = apoio::cabecalhoRiff();
    junto.insert(junto.end(), c.begin(), c.end());
    // The block with the data chunk's header claims the audio, which lies outside it.
    Bytes dados;
    put(dados, "data");
    le32(dados, 4800 * 2);
    for (const Bytes &arquivo : {flac({apoio::cabecalhoRiff(), fmt(), c, dados, inst(70)}), flac({junto}),
                                 flac({apoio::cabecalhoRiff(), dados, c})}) {
        const auto info = infoAudio(arquivo);
        EXPECT_EQ(info.formato, "flac");
        EXPECT_EQ(info.raiz, 62);  // the smpl note wins over the inst one, as in a WAV
        EXPECT_EQ(info.loops, (std::vector<LoopAudio>{{1000, 3000}}));
        EXPECT_TRUE(info.avisos.empty());
    }
    EXPECT_EQ(infoAudio(flac({apoio::cabecalhoRiff(), inst(70)})).raiz, 70);
    // Without riff blocks a FLAC has no loop.
    const auto seco = infoAudio(flac({}));
    EXPECT_FALSE(seco.raiz);
    EXPECT_TRUE(seco.loops.empty());
}

TEST(InfoAudio, BlocoRiffMentirosoDoFlacEIgnoradoComAviso) {
    // A chunk claiming more than its block holds: nothing of the block is read.
    Bytes grande = chunkSmpl(62, 1, {{1000, 2999}});
    grande[4] = grande[5] = grande[6] = 0xF0;
    const auto info = infoAudio(flac({apoio::cabecalhoRiff(), grande}));
    EXPECT_EQ(info.formato, "flac");
    EXPECT_FALSE(info.raiz);
    EXPECT_TRUE(info.loops.empty());
    ASSERT_EQ(info.avisos.size(), 1u);
    EXPECT_EQ(info.avisos[0], formatos::kAvisoRiffInvalido);
    // A block claiming more than the file holds ends the walk.
    const auto alem = infoAudio(flac({chunkSmpl(62, 1, {{1, 2}})}, 0xFFFFFF));
    EXPECT_TRUE(alem.loops.empty());
    ASSERT_EQ(alem.avisos.size(), 1u);
    EXPECT_EQ(alem.avisos[0], formatos::kAvisoRiffAlemDoFim);
    // A loop count beyond the block keeps only the loops it holds.
    EXPECT_EQ(infoAudio(flac({chunkSmpl(60, 0xFFFFFFFF, {{1, 2}})})).loops.size(), 1u);
    // A data chunk holding samples inside a block is still a lie.
    Bytes dadosGrandes;
    put(dadosGrandes, "data");
    le32(dadosGrandes, 100);
    dadosGrandes.resize(dadosGrandes.size() + 20, 0);
    EXPECT_EQ(infoAudio(flac({apoio::cabecalhoRiff(), dadosGrandes})).avisos.size(), 1u);
}

TEST(InfoAudio, LoopsSoDentroDoSmpl) {
    // Declared loops past the smpl chunk's end are not read from the chunk after it.
    Bytes smpl = chunkSmpl(60, 3, {{1000, 1999}});
    Bytes depois;
    put(depois, "LIST");
    le32(depois, 48);
    for (std::uint32_t v : {0u, 0u, 7u, 8u, 0u, 0u, 0u, 0u, 5u, 6u, 0u, 0u}) le32(depois, v);
    const auto info = infoAudio(riff({smpl, depois}));
    EXPECT_EQ(info.loops, (std::vector<LoopAudio>{{1000, 2000}}));
}

TEST(InfoAudio, TamanhoDeclaradoPeloCabecalho) {
    // As many frames as libsndfile reads back; an MP3 counts whole MPEG
    // frames, its encoder's delay and padding among them.
    struct Caso {
        const char *nome;
        int formato, canais, folga;
    };
    const std::vector<Caso> casos = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0},
        {"wav float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0},
        {"wav extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 0},
        {"wav ima adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 0},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 0},
        {"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 0},
        {"ogg opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 0},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 2 * 1152},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 0},
    };
    for (const Caso &c : casos) {
        const Escrito e = escrito(c.formato, 12345, c.canais);
        ASSERT_GT(e.lido.frames, 0) << c.nome;
        const auto info = infoAudio(e.bytes);
        ASSERT_TRUE(info.quadros) << c.nome;
        EXPECT_GE(*info.quadros, e.lido.frames) << c.nome;
        EXPECT_LE(*info.quadros, e.lido.frames + c.folga) << c.nome;
        EXPECT_EQ(info.canais, c.canais) << c.nome;
        EXPECT_EQ(info.taxa, 48000) << c.nome;
    }
}

TEST(InfoAudio, TamanhoSoOQueOCabecalhoGarante) {
    // A WAV cut short counts the frames its data still holds.
    Bytes cortado = escrito(apoio::kWav, 1000, 2).bytes;
    cortado.resize(cortado.size() - 400);
    EXPECT_EQ(infoAudio(cortado).quadros, 900);

    // A FLAC whose encoder did not know its length tells none.
    const auto flacSemTotal = infoAudio(apoio::comTotalFlac(escrito(apoio::kFlac).bytes, 0));
    EXPECT_FALSE(flacSemTotal.quadros);
    EXPECT_EQ(flacSemTotal.canais, 1);
    EXPECT_EQ(flacSemTotal.taxa, 48000);

    // An Opus made from 22050 Hz is decoded at 24 kHz: half the granules of
    // its last page, less the pre-skip, at 48 kHz.
    const Bytes opus = escrito(SF_FORMAT_OGG | SF_FORMAT_OPUS).bytes;
    Bytes de22k = opus;
    const auto cabeca = std::search(de22k.begin(), de22k.end(), "OpusHead", "OpusHead" + 8) - de22k.begin();
    std::memcpy(de22k.data() + cabeca + 12, "\x22\x56\0\0", 4);
    EXPECT_EQ(infoAudio(de22k).taxa, 24000);
    EXPECT_EQ(infoAudio(de22k).quadros, 2400);

    // Streams chained one after the other, or a codec that is neither
    // Vorbis nor Opus: no length.
    Bytes cadeia = opus;
    const Bytes vorbis = escrito(SF_FORMAT_OGG | SF_FORMAT_VORBIS).bytes;
    cadeia.insert(cadeia.end(), vorbis.begin(), vorbis.end());
    EXPECT_EQ(infoAudio(cadeia).canais, 1);
    EXPECT_FALSE(infoAudio(cadeia).quadros);
    Bytes outroCodec = opus;
    std::memcpy(outroCodec.data() + cabeca, "Speex   ", 8);
    EXPECT_EQ(infoAudio(outroCodec).formato, "ogg");
    EXPECT_EQ(infoAudio(outroCodec).canais, 0);
    EXPECT_FALSE(infoAudio(outroCodec).quadros);
}

TEST(InfoAudio, Mp3SemCabecalhoVbrEstimadoPeloTamanho) {
    // Ten frames of MPEG-1 layer III at 128 kbit/s and 44.1 kHz, 417 bytes
    // each, after an ID3v2 tag and before an ID3v1 one: ten times 1152.
    Bytes b = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    b.resize(b.size() + 20, 0);
    for (int i = 0; i < 10; ++i) {
        const Bytes quadro = {0xFF, 0xFB, 0x90, 0x44};
        b.insert(b.end(), quadro.begin(), quadro.end());
        b.resize(b.size() + 417 - 4, 0);
    }
    put(b, "TAG");
    b.resize(b.size() + 125, 0);
    const auto info = infoAudio(b);
    EXPECT_EQ(info.formato, "mp3");
    EXPECT_EQ(info.quadros, 11520);
    EXPECT_EQ(info.canais, 2);
    EXPECT_EQ(info.taxa, 44100);
    // A mono MPEG-2 frame at 22.05 kHz holds 576 frames.
    b[30 + 1] = 0xF3;
    b[30 + 3] = 0xC4;
    EXPECT_EQ(infoAudio(b).canais, 1);
    EXPECT_EQ(infoAudio(b).taxa, 22050);
    EXPECT_EQ(infoAudio(b).quadros, 4170 / 261 * 576);  // 261-byte frames at 80 kbit/s
}

// 80-bit extended real of an integer rate.
void taxa80(Bytes &b, std::uint32_t hz) {
    int e = 16383 + 31;
    std::uint64_t m = std::uint64_t(hz) << 32;
    while (!(m & (1ull << 63))) {
        m <<= 1;
        --e;
    }
    be16(b, std::uint16_t(e));
    be32(b, std::uint32_t(m >> 32));
    be32(b, std::uint32_t(m));
}

struct Aiff {
    int canais = 1;
    std::uint32_t quadros = 0;
    int bits = 16;
    std::uint32_t hz = 44100;
    std::string compressao;  // empty: plain AIFF
    Bytes dados;
    int raiz = -1;

    Bytes bytes() const {
        Bytes comm;
        put(comm, "COMM");
        be32(comm, compressao.empty() ? 18 : 24);
        be16(comm, std::uint16_t(canais));
        be32(comm, quadros);
        be16(comm, std::uint16_t(bits));
        taxa80(comm, hz);
        if (!compressao.empty()) {
            put(comm, compressao);
            comm.insert(comm.end(), {0, 0});
        }
        Bytes b;
        put(b, "FORM");
        be32(b, 0);
        put(b, compressao.empty() ? "AIFF" : "AIFC");
        b.insert(b.end(), comm.begin(), comm.end());
        if (raiz >= 0) {
            put(b, "INST");
            be32(b, 20);
            Bytes corpo(20, 0);
            corpo[0] = std::uint8_t(raiz);
            b.insert(b.end(), corpo.begin(), corpo.end());
        }
        put(b, "SSND");
        be32(b, std::uint32_t(8 + dados.size()));
        be32(b, 0);
        be32(b, 0);
        b.insert(b.end(), dados.begin(), dados.end());
        return b;
    }
};

TEST(Aiff, DecodificaCadaTipoDeAmostra) {
    struct Caso {
        int bits;
        std::string compressao;
        Bytes dados;
        float esperado;
    };
    const std::vector<Caso> casos = {
        {8, "", {0x80}, -1.0f},
        {16, "", {0x40, 0x00}, 0.5f},
        {16, "twos", {0x40, 0x00}, 0.5f},
        {16, "sowt", {0x00, 0x40}, 0.5f},
        {24, "", {0x7F, 0xFF, 0xFF}, 8388607.0f / 8388608.0f},
        {24, "sowt", {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
        {32, "", {0xC0, 0, 0, 0}, -0.5f},
        {32, "fl32", {0x3F, 0x40, 0, 0}, 0.75f},
    };
    for (const auto &c : casos) {
        Aiff a;
        a.bits = c.bits;
        a.compressao = c.compressao;
        a.quadros = 1;
        a.dados = c.dados;
        const auto r = decodificarAiff(a.bytes());
        ASSERT_EQ(r.amostras.size(), 1u) << c.bits << c.compressao;
        EXPECT_FLOAT_EQ(r.amostras[0], c.esperado) << c.bits << c.compressao;
        EXPECT_EQ(r.taxa, 44100);
        EXPECT_EQ(r.canais, 1);
    }
}

TEST(Aiff, CanaisQuadrosEErros) {
    Aiff seis;
    seis.canais = 6;
    seis.bits = 8;
    seis.quadros = 2;
    for (int i = 0; i < 12; ++i) seis.dados.push_back(std::uint8_t(i));
    const auto r = decodificarAiff(seis.bytes());
    EXPECT_EQ(r.canais, 2);
    EXPECT_EQ(r.amostras, (std::vector<float>{0, 1 / 128.f, 6 / 128.f, 7 / 128.f}));

    Aiff curto;
    curto.quadros = 1000;
    curto.dados.resize(800);
    EXPECT_EQ(decodificarAiff(curto.bytes()).amostras.size(), 400u);
    EXPECT_EQ(infoAudio(curto.bytes()).quadros, 400);

    auto erro = [](const Bytes &b) -> std::string {
        try {
            decodificarAiff(b);
        } catch (const ErroFormato &e) {
            return e.what();
        }
        return "";
    };
    Aiff ima;
    ima.compressao = "ima4";
    EXPECT_EQ(erro(ima.bytes()), "AIFF comprimido (ima4) não suportado");
    Aiff semCanais;
    semCanais.canais = 0;
    EXPECT_EQ(erro(semCanais.bytes()), "AIFF inválido");
    Aiff semBits;
    semBits.bits = 0;
    EXPECT_EQ(erro(semBits.bytes()), "AIFF inválido");
    Aiff enorme;
    enorme.hz = 0xFFFFFFFF;
    Bytes b = enorme.bytes();
    b[20 + 16] = 0x40;  // exponent far above any int rate
    b[20 + 17] = 0xFF;
    EXPECT_EQ(erro(b), "AIFF inválido");
    Bytes semSsnd = Aiff{}.bytes();
    semSsnd.resize(12 + 26);
    EXPECT_EQ(erro(semSsnd), "AIFF inválido");
    Bytes deslocado = Aiff{}.bytes();
    deslocado[12 + 26 + 8 + 3] = 0xF0;  // SSND offset past the end
    EXPECT_EQ(erro(deslocado), "AIFF inválido");
}

TEST(Aiff, RaizDoInst) {
    Aiff a;
    a.raiz = 57;
    EXPECT_EQ(infoAudio(a.bytes()).formato, "aiff");
    EXPECT_EQ(infoAudio(a.bytes()).raiz, 57);
    a.raiz = 130;
    EXPECT_FALSE(infoAudio(a.bytes()).raiz);
}

}  // namespace
