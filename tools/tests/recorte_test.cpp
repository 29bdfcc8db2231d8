#include "recorte_sf2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "erro.h"
#include "falta_pacote.h"
#include "sf2_fixture.h"

namespace {

using formatos::PresetSf;
using formatos::Regiao;
using formatos::SoundFont;
using teste::FonteTeste;
using teste::SampleTeste;
using teste::ZonaSf;

std::size_t indiceSample(const Regiao &r) { return std::stoul(r.sample.substr(3)); }

// The cut font plays the preset as the source does: the same regions over the
// same sample data, only the samples' places differ.
void confereRecorte(SoundFont &fonte, const PresetSf &p) {
    SCOPED_TRACE(p.nome);
    const auto bytes = ferramentas::recortarPreset(fonte, p, "Recorte");
    SoundFont novo{std::span<const std::uint8_t>(bytes)};
    ASSERT_EQ(novo.presets().size(), 1u);
    EXPECT_EQ(novo.presets()[0].nome, "Recorte");
    EXPECT_EQ(novo.presets()[0].banco, p.banco);
    EXPECT_EQ(novo.presets()[0].programa, p.programa);
    const auto antes = fonte.regioes(p);
    auto depois = novo.regioes(novo.presets()[0]);
    ASSERT_EQ(depois.size(), antes.size());
    ASSERT_FALSE(antes.empty());
    std::map<std::size_t, std::size_t> lugar;
    for (std::size_t i = 0; i < antes.size(); ++i) {
        const std::size_t a = indiceSample(antes[i]), d = indiceSample(depois[i]);
        // One source sample stays one sample.
        EXPECT_EQ(lugar.emplace(a, d).first->second, d);
        EXPECT_EQ(novo.pcmDe(d), fonte.pcmDe(a));
        depois[i].sample = antes[i].sample;
        EXPECT_EQ(depois[i], antes[i]) << "região " << i;
    }
    EXPECT_EQ(novo.samples().size(), lugar.size() + 1);  // only what it plays, and the terminal record
}

TEST(Recorte, UmPresetComSeusInstrumentosESamples) {
    FonteTeste f;
    f.pcm.resize(400);
    for (std::size_t i = 0; i < f.pcm.size(); ++i) f.pcm[i] = std::int16_t(i * 37);
    f.samples = {SampleTeste{"a", 0, 100, 10, 90}, SampleTeste{"b", 100, 220, 150, 210, 22050, 48, -7},
                 SampleTeste{"c", 250, 390, 260, 380}, SampleTeste{"vazio", 300, 300}};
    const std::int16_t cheia = teste::faixa(0, 127);
    f.instrumentos = {
        {{{{53, 0}}, {}}},
        // A global zone, two sample zones, one naming the empty sample and one a sample that does not exist.
        {{{{48, 30}}, {{0x0502, 48, 2, 0, 960}}},
         {{{43, teste::faixa(0, 59)}, {53, 2}}, {}},
         {{{43, teste::faixa(60, 127)}, {51, -12}, {54, 1}, {53, 1}}, {}},
         {{{53, 3}}, {}},
         {{{53, 40}}, {}}},
    };
    f.presets = {
        {"Outro", 0, 0, {{{{41, 0}}, {}}}},
        {"Alvo",
         8,
         4,
         {{{{44, teste::faixa(10, 127)}}, {}},  // global zone
          {{{43, cheia}, {41, 1}}, {}},
          {{{41, 7}}, {}},  // no such instrument
          {{{17, 250}, {41, 1}}, {}}}},
    };
    const auto bytes = f.bytes();
    SoundFont sf{std::span<const std::uint8_t>(bytes)};
    const auto alvo = sf.achar(8, 4);
    ASSERT_TRUE(alvo);
    confereRecorte(sf, *alvo);
    EXPECT_EQ(sf.regioes(*alvo).size(), 4u);  // two zones of the instrument, twice
}

TEST(Recorte, RecusaOQueNaoToca) {
    FonteTeste f = teste::fonteSimples({});
    f.presets.push_back({"Mudo", 0, 1, {{{{41, 9}}, {}}}});
    const auto bytes = f.bytes();
    SoundFont sf{std::span<const std::uint8_t>(bytes)};
    EXPECT_THROW(ferramentas::recortarPreset(sf, *sf.achar(0, 1), "x"), formatos::ErroFormato);
}

TEST(Recorte, PresetsDeUmaFonteReal) {
    const char *tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(tim)) FALTA_PACOTE() << "sem " << tim;
    SoundFont sf = SoundFont::arquivo(tim);
    for (int programa : {0, 1, 2, 5, 7, 48}) {
        const auto p = sf.achar(0, programa);
        ASSERT_TRUE(p);
        confereRecorte(sf, *p);
    }
}

}  // namespace
