/*
 * Exercises the path from raw bytes to native samples: WAV bytes built in memory, 16-bit PCM
 * frames and SoundFont records go in, and each result is either a sample or an empty value. Tests
 * that create samples declare a counting engine first, and two of them end by comparing its live
 * samples with the handles still in scope, so a leak on a rejected input would show. The batch
 * test runs the same decoding in the background over good and bad items, and the last test checks
 * what a newly built instrument record holds.
 */
#include "nucleo/biblioteca/carregador.h"

#include "apoio.h"
#include "audio_riff.h"
#include "formatos/soundfont.h"
#include "motor_contado.h"
#include "sf2_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <variant>

namespace nucleo {

namespace {

using apoio::MotorContado;
using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF stores its numbers: 0x1234 goes in as 0x34, 0x12.
void le16(Bytes &b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// A 16-bit mono WAV of a sine, with an optional smpl chunk.
Bytes wav(int frames, int taxa, std::optional<std::pair<int, int>> loop = {}, int raiz = 200) {
    using apoio::poeLe32;
    using apoio::poeTexto;
    Bytes b;
    poeTexto(b, "RIFF");
    // The RIFF size stays zero, yet the tests expect these files to decode, so the decoder must
    // not depend on that field.
    poeLe32(b, 0);
    poeTexto(b, "WAVEfmt ");
    poeLe32(b, 16);
    le16(b, 1);
    le16(b, 1);
    poeLe32(b, std::uint32_t(taxa));
    // Mono 16-bit frames take 2 bytes, so 44100 Hz gives 88200 bytes per second and a block of 2.
    poeLe32(b, std::uint32_t(taxa * 2));
    le16(b, 2);
    le16(b, 16);
    // The default root of 200 lies outside the MIDI range and stands for no root. With no loop
    // either, the chunk is left out altogether.
    if (loop || raiz <= 127) {
        std::vector<std::pair<int, int>> loops;
        if (loop) loops.push_back(*loop);
        const Bytes smpl = apoio::chunkSmpl(std::uint32_t(raiz), std::uint32_t(loops.size()), loops);
        b.insert(b.end(), smpl.begin(), smpl.end());
    }
    poeTexto(b, "data");
    poeLe32(b, std::uint32_t(frames * 2));
    // The value goes through a signed type first, because converting a negative double straight to
    // an unsigned integer is undefined.
    for (int i = 0; i < frames; ++i) le16(b, std::uint16_t(std::int16_t(8000 * std::sin(i * 0.05))));
    return b;
}

TEST(Carregador, DecodificaComMetadados) {
    MotorContado motor;
    const auto s = decodificarBytes(wav(20000, 44100, std::pair{1000, 9999}, 62));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames, 20000);
    EXPECT_EQ(s->taxa, 44100);
    EXPECT_EQ(s->canais, 1);
    EXPECT_EQ(s->raiz, 62);
    EXPECT_EQ(s->loopIni, 1000);
    // The smpl chunk names the last frame of the loop, 9999, while the sample holds the end as one
    // past it, 10000.
    EXPECT_EQ(s->loopFim, 10000);

    const auto semLoop = decodificarBytes(wav(100, 22050));
    ASSERT_TRUE(semLoop);
    EXPECT_FALSE(semLoop->loopIni);
    EXPECT_FALSE(semLoop->loopFim);
    EXPECT_FALSE(semLoop->raiz);

    const std::int16_t um[1] = {5};
    EXPECT_FALSE(samplePcm16(um, 44100));
    const std::int16_t dois[2] = {5, 6};
    const auto p = samplePcm16(dois, 32000);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->frames, 2);
    EXPECT_EQ(p->taxa, 32000);
    // The live ones are s, semLoop and p; the refused single frame must leave nothing behind in
    // the engine.
    EXPECT_EQ(MotorContado::samplesVivos(), 3);
}

TEST(Carregador, SampleDaFonteLidoDireto) {
    MotorContado motor;
    teste::FonteTeste f = teste::fonteSimples({});
    // The end is exclusive: 90 - 10 gives the 80 frames expected below, and 51 - 50 gives just
    // one.
    f.samples = {{.inicio = 10, .termino = 90}, {.inicio = 50, .termino = 51}};
    const auto bytes = f.bytes();
    formatos::SoundFont sf(bytes);
    const auto s = sampleDaFonte(sf, 0, 22050);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames, 80);
    EXPECT_EQ(s->canais, 1);
    EXPECT_EQ(s->taxa, 22050);
    EXPECT_FALSE(sampleDaFonte(sf, 1, 22050));   // a single frame is no sample
    EXPECT_FALSE(sampleDaFonte(sf, 99, 22050));  // no such record
    EXPECT_EQ(MotorContado::samplesVivos(), 1);
}

TEST(Carregador, LoteMantemOrdemEFalhasIsoladas) {
    MotorContado motor;
    const auto dir = std::filesystem::temp_directory_path() / "orvalis_lote_test";
    std::filesystem::create_directories(dir);
    const std::string caminho = (dir / "a.wav").string();
    {
        const Bytes b = wav(500, 48000, {}, 70);
        std::ofstream(caminho, std::ios::binary)
            .write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
    // Paths and bytes in one batch, as the loads hand them over.
    using Item = std::variant<Bytes, std::string>;
    // Good and bad items alternate, so a failure that shifted or stopped the ones after it would
    // break the checks by index.
    std::vector<Item> itens = {caminho, std::string((dir / "nao_existe.wav").string()), wav(300, 44100), Bytes{1, 2, 3},
                               dir.string()};
    const auto r = apoio::esperar(amostrasNoFundo(std::move(itens), [](const Item &item) {
        if (const auto *arquivo = std::get_if<std::string>(&item)) return decodificarBytes(lerTudo(*arquivo));
        return decodificarBytes(std::get<Bytes>(item));
    }));
    ASSERT_EQ(r.size(), 5u);
    ASSERT_TRUE(r[0]);
    EXPECT_EQ(r[0]->raiz, 70);
    EXPECT_FALSE(r[1]);
    ASSERT_TRUE(r[2]);
    EXPECT_EQ(r[2]->frames, 300);
    EXPECT_FALSE(r[3]);
    EXPECT_FALSE(r[4]);  // a folder named as a file
    std::filesystem::remove_all(dir);
}

TEST(Carregador, RegistroNovo) {
    formatos::Regiao a, b;
    a.velcurve = std::vector<float>(128, 0.5f);
    const InstrumentoCarregado i(
        "f:x", "X", {a, b}, {a, b},
        {SampleNativo{1, 10, 1, 44100, {}, {}, {}, {}}, SampleNativo{2, 10, 1, 44100, {}, {}, {}, {}}});
    EXPECT_EQ(i.handle, 0);
    EXPECT_EQ(i.release, 0.3);
    EXPECT_EQ(i.uso, 0);
    EXPECT_FALSE(i.autoLoop);
    EXPECT_TRUE(i.loopsAuto.empty());
    // One entry per region, with -1 while no curve has been made in the engine, although the first
    // region brings a velcurve of its own.
    EXPECT_EQ(i.indiceCurva, (std::vector<int>{-1, -1}));
    ASSERT_EQ(i.curvasOriginais.size(), 2u);
    EXPECT_TRUE(i.curvasOriginais[0]);
    EXPECT_FALSE(i.curvasOriginais[1]);
}

}  // namespace

}  // namespace nucleo
