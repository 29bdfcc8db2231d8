/*
 * Checks how formatos::SoundFont opens SF2 data and turns presets into Regiao values. Each test
 * starts from a FonteTeste, edits its tables, serialises it with bytes() and feeds the result to
 * SoundFont; some tests patch the serialised bytes directly. The opening and PCM tests query the
 * SoundFont itself, while most conversion tests go through converter or unica, which expand the
 * first preset into regions. Edits to a FonteTeste must come before bytes(), since the parser sees
 * only the serialised form.
 */
#include "soundfont.h"
#include "erro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/resource.h>

#include "sf2_fixture.h"

namespace {

using formatos::ErroFormato;
using formatos::Regiao;
using formatos::SoundFont;
using teste::FonteTeste;
using teste::ZonaSf;

// Expands only presets()[0]. That is the first preset in the parser's sorted order, which need not
// be the first one listed in the fixture. A font without presets gives an empty vector, the same
// result as a preset whose zones all fail to resolve.
std::vector<Regiao> converter(const FonteTeste &f) {
    const auto bytes = f.bytes();
    SoundFont sf(bytes);
    return sf.presets().empty() ? std::vector<Regiao>{} : sf.regioes(sf.presets()[0]);
}

// The size check is an EXPECT, so execution continues after a failure; the default Regiao keeps
// r[0] from being read on an empty vector.
Regiao unica(ZonaSf instrumento, ZonaSf preset = {}) {
    const auto r = converter(teste::fonteSimples(std::move(instrumento), std::move(preset)));
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? Regiao{} : r[0];
}

// Returns an empty string when the font opens, so comparing with "" asserts success. Only
// ErroFormato is caught; any other exception escapes and fails the test.
std::string erroDe(const std::vector<std::uint8_t> &bytes) {
    try {
        SoundFont sf(bytes);
    } catch (const ErroFormato &e) {
        return e.what();
    }
    return "";
}

TEST(SoundFontAbrir, ErrosDeFormato) {
    // One byte short of the 12 needed for the RIFF id, the size and the form type.
    EXPECT_EQ(erroDe(std::vector<std::uint8_t>(11, 0)), "não é um SoundFont (arquivo curto demais)");
    const std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_EQ(erroDe(wave), "não é um SoundFont (RIFF/sfbk)");
    FonteTeste f = teste::fonteSimples({});
    f.sem = {"smpl"};
    EXPECT_EQ(erroDe(f.bytes()), "SoundFont sem o bloco smpl");
    // With two blocks missing, the error names pgen, which fixes the order in which missing blocks
    // are reported.
    f.sem = {"shdr", "pgen"};
    EXPECT_EQ(erroDe(f.bytes()), "SoundFont sem o bloco pgen");
    // The modulator tables are optional: without them the font opens and still yields its region.
    f.sem = {"pmod", "imod"};
    EXPECT_EQ(erroDe(f.bytes()), "");
    EXPECT_EQ(converter(f).size(), 1u);
}

TEST(SoundFontAbrir, TabelasNomesEOrdem) {
    FonteTeste f = teste::fonteSimples({});
    f.nome = "  Minha Fonte\xE9  ";
    // Presets come out sorted by bank, then program: (0,2), (0,5), (1,0). The 20-letter name fills
    // its whole field, leaving no room for a terminating zero, and must not lose its last letter.
    f.presets = {{"B", 1, 0, {}}, {"ABCDEFGHIJKLMNOPQRST", 0, 5, {}}, {" c  ", 0, 2, {}}};
    f.samples.push_back({.tipo = 0x11});
    const auto bytes = f.bytes();
    SoundFont sf(bytes);
    // The surrounding spaces are trimmed and the Latin-1 byte E9 becomes the UTF-8 pair C3 A9.
    EXPECT_EQ(sf.nome(), "Minha Fonte\xC3\xA9");
    ASSERT_EQ(sf.presets().size(), 3u);
    EXPECT_EQ(sf.presets()[0].nome, "c");
    EXPECT_EQ(sf.presets()[1].nome, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(sf.presets()[2].banco, 1);
    EXPECT_EQ(sf.samples().size(), 3u);  // terminal record included
    EXPECT_TRUE(sf.comprimido());
    EXPECT_TRUE(sf.achar(0, 5));
    EXPECT_FALSE(sf.achar(3, 3));
}

TEST(SoundFontAbrir, SoTerminalNaoTemPresets) {
    FonteTeste f;
    const auto bytes = f.bytes();
    SoundFont sf(bytes);
    EXPECT_TRUE(sf.presets().empty());
    EXPECT_FALSE(sf.comprimido());
}

TEST(SoundFontAbrir, BlocosImparesComESemPad) {
    // An odd INAM with its pad byte, then the same font written without it.
    FonteTeste f = teste::fonteSimples({});
    f.nome = "Par";
    auto bytes = f.bytes();
    EXPECT_EQ(SoundFont(bytes).presets().size(), 1u);
    // Find INAM (size 4), make it 3 bytes with no pad: shift the rest left.
    const std::string inam = "INAM";
    auto it = std::search(bytes.begin(), bytes.end(), inam.begin(), inam.end());
    ASSERT_NE(it, bytes.end());
    // Byte 4 after the chunk id is the low byte of its little-endian size. "Par" plus its zero was
    // 4 bytes; now only the 3 letters count.
    it[4] = 3;
    bytes.erase(it + 8 + 3);  // drop the name's zero byte: the chunk now ends on an odd offset
    // Lists and RIFF sizes shrink by one.
    const auto ajustar = [&](std::size_t pos) { --bytes[pos]; };
    ajustar(4);
    const std::string info = "INFO";
    const auto lista = std::search(bytes.begin(), bytes.end(), info.begin(), info.end());
    // The size of a LIST sits in the four bytes just before its "INFO" type.
    ajustar(static_cast<std::size_t>(lista - bytes.begin()) - 4);
    SoundFont sf(bytes);
    EXPECT_EQ(sf.nome(), "Par");
    EXPECT_EQ(sf.presets().size(), 1u);
}

TEST(SoundFontAbrir, TabelaTruncadaEDeclaracaoAlemDoPai) {
    FonteTeste f = teste::fonteSimples({});
    auto bytes = f.bytes();
    // Declare the last chunk (shdr) far larger than the file: cut at the end.
    const std::string shdr = "shdr";
    const auto it = std::search(bytes.begin(), bytes.end(), shdr.begin(), shdr.end());
    // Writes the size 0x7FFFFFFF in little-endian order.
    it[4] = 0xFF;
    it[5] = 0xFF;
    it[6] = 0xFF;
    it[7] = 0x7F;
    bytes.resize(bytes.size() - 10);  // and lose part of the terminal record
    SoundFont sf(bytes);
    // Sample headers are 46 bytes each, so losing 10 leaves the terminal record incomplete. It is
    // dropped, and only the one real sample remains instead of two records.
    EXPECT_EQ(sf.samples().size(), 1u);
    EXPECT_EQ(sf.regioes(sf.presets()[0]).size(), 1u);
}

TEST(SoundFontPcm, CortaNoFimDosDados) {
    FonteTeste f = teste::fonteSimples({});
    // Each value encodes its position, so a wrong start shows up at once: position 10 holds 10 -
    // 100 = -90.
    for (int i = 0; i < 200; ++i) f.pcm[i] = static_cast<std::int16_t>(i - 100);
    // The data holds 200 frames. The first sample lies inside it, the second runs past the end and
    // keeps 200 - 190 = 10 frames, and the third starts past the end and keeps none.
    f.samples = {{.inicio = 10, .termino = 20}, {.inicio = 190, .termino = 400}, {.inicio = 300, .termino = 400}};
    const auto bytes = f.bytes();
    SoundFont sf(bytes);
    const auto a = sf.pcmDe(0);
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a[0], -90);
    EXPECT_EQ(sf.pcmDe(1).size(), 10u);
    EXPECT_TRUE(sf.pcmDe(2).empty());
    EXPECT_TRUE(sf.pcmDe(99).empty());
    EXPECT_EQ(sf.dadosComprimidos(0).size(), 10u);
    // Here the bounds count bytes rather than frames. The 200 frames take 400 bytes, so 190 to 400
    // fits whole and nothing is cut.
    EXPECT_EQ(sf.dadosComprimidos(1).size(), 400u - 190u);
    // In place: what the sample holds or what the room takes, whichever is less.
    EXPECT_EQ(sf.quadrosDe(0), 10u);
    EXPECT_EQ(sf.quadrosDe(1), 10u);
    EXPECT_EQ(sf.quadrosDe(2), 0u);
    EXPECT_EQ(sf.quadrosDe(99), 0u);
    // The 7s are a sentinel: after 10 frames are copied, destino[10] must still be 7, showing
    // nothing was written past the returned count.
    std::vector<std::int16_t> destino(12, 7);
    EXPECT_EQ(sf.pcmEm(0, destino), 10u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), destino.begin()));
    EXPECT_EQ(destino[10], 7);
    EXPECT_EQ(sf.pcmEm(0, std::span(destino).first(4)), 4u);
    EXPECT_EQ(sf.pcmEm(2, destino), 0u);
    EXPECT_EQ(sf.pcmEm(99, destino), 0u);
}

TEST(SoundFontPcm, ArquivoLeSoPorAcessoAleatorio) {
    FonteTeste f = teste::fonteSimples({});
    f.pcm[15] = 1234;
    const auto bytes = f.bytes();
    const auto caminho = std::filesystem::temp_directory_path() / "orvalis_sf_teste.sf2";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    SoundFont sf = SoundFont::arquivo(caminho.string());
    EXPECT_EQ(sf.presets().size(), 1u);
    EXPECT_EQ(sf.pcmDe(0)[15], 1234);
    sf.fechar();
    // Closing twice must be harmless.
    sf.fechar();
    std::filesystem::remove(caminho);
    EXPECT_THROW(SoundFont::arquivo(caminho.string()), std::system_error);
}

// Conversion rules, one preset over one instrument zone.

TEST(SoundFontRegioes, PadroesEmTodaParte) {
    const Regiao r = unica({});
    EXPECT_EQ(r.sample, "sf:0");
    EXPECT_EQ(r.label, "s");
    EXPECT_EQ(r.attack, 0);
    // An unset envelope time is -12000 timecents, or 2^-10 s. Decay and release are scaled by
    // 0.63, giving about 0.0006 s; release is then raised to its floor of 0.01 s.
    EXPECT_NEAR(r.decay, 0.63 * std::exp2(-10), 1e-12);
    EXPECT_EQ(r.release, 0.01);
    EXPECT_EQ(r.delay, 0);
    EXPECT_EQ(r.hold, 0);
    EXPECT_EQ(r.sustain, 100);
    EXPECT_EQ(r.volume, 0);
    EXPECT_EQ(r.veltrack, 100);
    // Zero stands for no filter, not for a cutoff at 0 Hz.
    EXPECT_EQ(r.cutoff, 0);
    EXPECT_EQ(r.keytrack, 100);
    EXPECT_EQ(r.keycenter, 60);
    EXPECT_EQ(r.loopMode, "no_loop");
    // Loop points are filled in even when the zone does not loop.
    EXPECT_EQ(r.loopStart, 10);
    EXPECT_EQ(r.loopEnd, 90);
    EXPECT_EQ(r.end, 0);
}

// One table row: generator and amount pairs for the instrument and preset zones, the Regiao field
// to read through a member pointer, and its expected value.
struct CasoGerador {
    const char *nome;
    std::vector<std::pair<std::uint16_t, std::int16_t>> inst, preset;
    double Regiao::*campo;
    double esperado;
};

TEST(SoundFontRegioes, GeradoresViramCampos) {
    // Preset amounts add to instrument amounts before conversion. Attenuation counts at 0.4 of its
    // nominal value: 100 cB gives -4 dB, and 100 + 50 gives -6. Sustain of 200 cB is 20 dB down,
    // or 10 percent. Release 0 - 1200 is 0.5 s, times 0.63 is 0.315. Tuning is 2 * 100 - 5 + 1 =
    // 196 cents. Limits also apply: release stops at 20 s, LFO pitch depth at 1200 cents, LFO
    // volume depth at -20 dB, and a delay of -11000 timecents or less becomes 0.
    const CasoGerador casos[] = {
        {"atenuação", {{48, 100}}, {}, &Regiao::volume, -4},
        {"atenuação negativa", {{48, -50}}, {}, &Regiao::volume, 0},
        {"atenuação somada no preset", {{48, 100}}, {{48, 50}}, &Regiao::volume, -6},
        {"pan", {{17, 500}}, {}, &Regiao::pan, 100},
        {"pan esquerda", {{17, -600}}, {}, &Regiao::pan, -100},
        {"sustain", {{37, 200}}, {}, &Regiao::sustain, 10},
        {"sustain no fundo", {{37, 960}}, {}, &Regiao::sustain, 0},
        {"sustain negativo", {{37, -100}}, {}, &Regiao::sustain, 100},
        {"release longo", {{38, 8000}}, {}, &Regiao::release, 20},
        {"release somado", {{38, 0}}, {{38, -1200}}, &Regiao::release, 0.315},
        {"afinação", {{51, 2}, {52, -5}}, {{52, 1}}, &Regiao::tune, 196},
        {"escala", {{56, 50}}, {}, &Regiao::keytrack, 50},
        {"filtro", {{8, 8000}}, {}, &Regiao::cutoff, 8.176 * std::exp2(8000 / 1200.0)},
        {"ressonância", {{9, 60}}, {}, &Regiao::resonance, 6},
        {"ataque", {{34, 0}}, {}, &Regiao::attack, 1},
        {"atraso curto", {{33, -11000}}, {}, &Regiao::delay, 0},
        {"atraso", {{33, -10999}}, {}, &Regiao::delay, std::exp2(-10999 / 1200.0)},
        {"lfo de vibrato", {{6, 50}, {24, 0}}, {}, &Regiao::pitchLfoFreq, 8.176},
        {"lfo de modulação", {{5, 3000}}, {}, &Regiao::pitchLfoDepth, 1200},
        {"lfo de volume", {{13, -300}}, {}, &Regiao::ampLfoDepth, -20},
        {"envelope de tom", {{7, 100}, {29, 300}}, {}, &Regiao::pegSustain, 70},
        {"envelope de tom, ataque", {{7, 100}, {26, -11500}}, {}, &Regiao::pegAttack, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ZonaSf i, p;
        i.gens = c.inst;
        p.gens = c.preset;
        // The tolerance is relative for large values and never below 1e-6, so expected zeros still
        // compare sensibly.
        EXPECT_NEAR(unica(i, p).*c.campo, c.esperado, 1e-6 * std::max(1.0, std::abs(c.esperado)));
    }
}

TEST(SoundFontRegioes, FaixasSeCruzam) {
    ZonaSf i{{{43, teste::faixa(0, 64)}}, {}};
    // The region keeps the intersection of both ranges: 0-64 with 60-72 leaves 60-64. Ranges that
    // do not meet yield no region.
    const Regiao r = unica(i, {{{43, teste::faixa(60, 72)}}, {}});
    EXPECT_EQ(r.lokey, 60);
    EXPECT_EQ(r.hikey, 64);
    EXPECT_TRUE(converter(teste::fonteSimples(i, {{{43, teste::faixa(70, 80)}}, {}})).empty());
    // The instrument global zone's range applies to zones without their own.
    FonteTeste f = teste::fonteSimples({});
    f.instrumentos[0].insert(f.instrumentos[0].begin(), ZonaSf{{{44, teste::faixa(10, 20)}}, {}});
    const auto rs = converter(f);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].lovel, 10);
    EXPECT_EQ(rs[0].hivel, 20);
}

TEST(SoundFontRegioes, ZonasQueNaoResolvem) {
    FonteTeste f = teste::fonteSimples({});
    f.presets[0].zonas[0].gens.clear();  // no instrument: taken as the global zone
    EXPECT_TRUE(converter(f).empty());
    f = teste::fonteSimples({});
    // Points at an instrument the font does not have.
    f.presets[0].zonas[0].gens = {{41, 5}};
    EXPECT_TRUE(converter(f).empty());
    f = teste::fonteSimples({});
    f.instrumentos[0][0].gens = {{43, 0}, {53, 7}};  // sample past the table
    EXPECT_TRUE(converter(f).empty());
    f = teste::fonteSimples({});
    f.samples[0].termino = 0;  // empty sample
    EXPECT_TRUE(converter(f).empty());
}

TEST(SoundFontRegioes, RaizDaNota) {
    FonteTeste f = teste::fonteSimples({});
    // 255 is not a usable MIDI key, so the root falls back to 60. A root override in the zone is
    // passed through as given, even 200.
    f.samples[0].nota = 255;
    EXPECT_EQ(converter(f)[0].keycenter, 60);
    EXPECT_EQ(unica({{{58, 200}}, {}}).keycenter, 200);
}

TEST(SoundFontRegioes, LaçosEOffsets) {
    EXPECT_EQ(unica({{{54, 1}}, {}}).loopMode, "loop_continuous");
    EXPECT_EQ(unica({{{54, 3}}, {}}).loopMode, "loop_sustain");
    // The loop moves to start 10 + 80 = 90 and end 90 - 1 = 89. An end before the start turns
    // looping off, though the mode asked for it.
    const Regiao curto = unica({{{54, 1}, {2, 80}, {3, -1}}, {}});
    EXPECT_EQ(curto.loopStart, 90);
    EXPECT_EQ(curto.loopMode, "no_loop");
    // Coarse offsets count in units of 32768, so the loop starts at 10 - 2 + 32768. The end is 100
    // - 10 = 90.
    const Regiao r = unica({{{0, 5}, {1, -10}, {2, -2}, {45, 1}, {3, 1}}, {}});
    EXPECT_EQ(r.offset, 5);
    EXPECT_EQ(r.end, 90);
    EXPECT_EQ(r.loopStart, 8 + 32768);
    EXPECT_EQ(r.loopEnd, 91);

    FonteTeste f = teste::fonteSimples({{{54, 1}}, {}});
    f.samples[0] = {.inicio = 50, .termino = 150, .loopInicio = 60, .loopFim = 140};
    // Loop points in the header are absolute, and the region wants them relative to the sample: 60
    // - 50 = 10.
    EXPECT_EQ(converter(f)[0].loopStart, 10);
    // Compressed samples: loop points already count from the sample's start.
    f.samples[0].tipo = 0x11;
    const Regiao c = converter(f)[0];
    EXPECT_EQ(c.loopStart, 60);
    EXPECT_EQ(c.loopEnd, 140);
    EXPECT_EQ(c.loopMode, "loop_continuous");
}

TEST(SoundFontRegioes, FiltroPeloAlcanceMaisBaixo) {
    // The filter is judged by the lowest cutoff its envelope can reach. A depth of -300 brings
    // 13200 down to 12900 cents, low enough to keep the filter; a positive depth never goes below
    // 13200, so the filter and its envelope are both dropped.
    const Regiao envNeg = unica({{{8, 13200}, {11, -300}}, {}});
    EXPECT_NEAR(envNeg.cutoff, 8.176 * 2048, 1e-6);
    EXPECT_EQ(envNeg.fegDepth, -300);
    EXPECT_EQ(envNeg.filKeycenter, 0);
    const Regiao envPos = unica({{{8, 13200}, {11, 500}}, {}});
    EXPECT_EQ(envPos.cutoff, 0);
    EXPECT_EQ(envPos.fegDepth, 0);
}

// Flags of a modulator source word: the index in the low 7 bits is a MIDI controller, the
// direction is reversed, the range is bipolar.
constexpr std::uint16_t kCc = 0x80, kNeg = 0x100, kBip = 0x200;

// The two zeros leave the amount source and the transform unset, the only form of modulator that
// is converted.
SoundFont::Modulador mod(std::uint16_t src, std::uint16_t dest, int amount) { return {src, dest, 0, 0, amount}; }

TEST(SoundFontRegioes, VelocidadeFixa) {
    // A forced velocity makes the played one irrelevant, so tracking becomes 0 and its effect is
    // baked in: 40 * log10(64/127) is about -11.9 dB for volume. The filter gets the same
    // treatment below, with velocity 127 applying the full -2400 cents.
    const Regiao r = unica({{{47, 64}}, {}});
    EXPECT_EQ(r.veltrack, 0);
    EXPECT_NEAR(r.volume, 40 * std::log10(64 / 127.0), 1e-9);
    const Regiao comFiltro = unica({{{47, 127}, {8, 8000}}, {mod(2, 8, -2400)}});
    EXPECT_NEAR(comFiltro.cutoff, 8.176 * std::exp2((8000 - 2400) / 1200.0), 1e-6);
    EXPECT_EQ(comFiltro.filVeltrack, 0);
}

TEST(SoundFontRegioes, Moduladores) {
    // A reversed controller attenuates most at 0: 200 cB is 20 dB, so the base volume is -20 and
    // the controller adds 20 dB back at 127. Modulator attenuation does not get the 0.4 factor
    // used for the generator.
    const Regiao cc11 = unica({{}, {mod(kCc | kNeg | 11, 48, 200)}});
    EXPECT_EQ(cc11.ccVol, 11);
    EXPECT_EQ(cc11.ccVolIni, 127);
    EXPECT_EQ(cc11.volume, -20);
    EXPECT_EQ(cc11.ccVolDb, 20);
    const Regiao cc11Pos = unica({{}, {mod(kCc | 11, 48, 200)}});
    EXPECT_EQ(cc11Pos.volume, 0);
    EXPECT_EQ(cc11Pos.ccVolDb, -20);
    // Modulators on these controllers must leave no trace, so the whole region is compared with
    // one built without them.
    for (int reservado : {7, 10, 64, 66, 67}) {
        const auto m = static_cast<std::uint16_t>(kCc | reservado);
        EXPECT_EQ(unica({{{8, 8000}}, {mod(m, 48, 200), mod(m, 8, 1000), mod(m | kBip, 48, 100)}}),
                  unica({{{8, 8000}}, {}}))
            << reservado;
    }
    // A bipolar source is 0 at controller value 64, and attenuation only grows above it, so this
    // becomes a fade-out over 64-127. Reversed, it becomes a fade-in that is complete at 64.
    const Regiao xf = unica({{}, {mod(kCc | kBip | 4, 48, 960)}});
    EXPECT_EQ(xf.xfCc, 4);
    EXPECT_EQ(xf.xfCcOutLo, 64);
    EXPECT_EQ(xf.xfCcOutHi, 127);
    EXPECT_EQ(unica({{}, {mod(kCc | kBip | kNeg | 4, 48, 960)}}).xfCcInHi, 64);

    // A bipolar 600 swings from -600 to +600: the base drops to 9000 - 600 = 8400 cents and the
    // controller covers 1200.
    const Regiao ccFil = unica({{{8, 9000}}, {mod(kCc | kBip | 74, 8, 600)}});
    EXPECT_EQ(ccFil.ccFil, 74);
    EXPECT_EQ(ccFil.ccFilCents, 1200);
    EXPECT_NEAR(ccFil.cutoff, 8.176 * std::exp2(8400 / 1200.0), 1e-6);
    // The amount spans 127 keys, so 1270 cents is 10 per key.
    const Regiao tecla = unica({{{8, 9000}}, {mod(3, 8, 1270)}});
    EXPECT_NEAR(tecla.filKeytrack, 10, 1e-12);
    // Reversed velocity adds the full 1200 at velocity 0, hence a base of 10200 that tracking
    // lowers by 1200.
    const Regiao vel = unica({{{8, 9000}}, {mod(kNeg | 2, 8, 1200)}});
    EXPECT_EQ(vel.filVeltrack, -1200);
    EXPECT_NEAR(vel.cutoff, 8.176 * std::exp2(10200 / 1200.0), 1e-6);
    // Modulators with an amount source or a transform are left alone.
    EXPECT_EQ(unica({{}, {{kCc | kNeg | 11, 48, 2, 0, 200}}}).ccVol, -1);
}

TEST(SoundFontRegioes, ModuladoresDoPresetSeSomam) {
    // 0x0502 is the source of the standard velocity-to-attenuation modulator, worth 960 cB. The
    // preset adds to it: 960 - 480 = 480, half the tracking.
    const Regiao metade = unica({}, {{}, {mod(0x0502, 48, -480)}});
    EXPECT_EQ(metade.veltrack, 50);
    const Regiao somado = unica({{}, {mod(kCc | kNeg | 11, 48, 200)}}, {{}, {mod(kCc | kNeg | 11, 48, 100)}});
    EXPECT_EQ(somado.ccVolDb, 30);
    // A local modulator overrides an identical global one.
    FonteTeste f = teste::fonteSimples({{}, {mod(0x0502, 48, 480)}});
    // Inserted first and without a sample, this zone is the global one. Were its amount of 0 to
    // win, veltrack would be 0 instead of 50.
    f.instrumentos[0].insert(f.instrumentos[0].begin(), ZonaSf{{}, {mod(0x0502, 48, 0)}});
    EXPECT_EQ(converter(f)[0].veltrack, 50);
}

TEST(SoundFontRegioes, OrdemDasZonas) {
    FonteTeste f = teste::fonteSimples({{{43, teste::faixa(0, 59)}}, {}});
    f.instrumentos[0].push_back({{{43, teste::faixa(60, 127)}, {53, 1}}, {}});
    f.samples.push_back({.nome = "b"});
    f.instrumentos.push_back({{{{53, 1}}, {}}});
    f.presets[0].zonas.push_back({{{41, 1}}, {}});
    // Regions follow preset zone order, then instrument zone order: both zones of the first
    // instrument, then the single zone of the second.
    const auto rs = converter(f);
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_EQ(rs[0].hikey, 59);
    EXPECT_EQ(rs[1].lokey, 60);
    EXPECT_EQ(rs[2].sample, "sf:1");
}

// Peak resident memory of this process, in kB.
long picoDeMemoriaKb() {
    // ru_maxrss is a high-water mark that does not fall when memory is freed, so a difference of
    // two readings shows only growth beyond the earlier peak.
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

// Presets that ask for far more than any real font: under a megabyte of
// overlapping bags would hold 14 GB of modulators, and hundreds of zones that
// never meet would be compared by the hundred thousand. Both are refused with
// little memory touched.
TEST(SoundFontRegioes, PresetsGrandesDemaisSaoRecusados) {
    FonteTeste disjuntas;
    disjuntas.samples = {teste::SampleTeste{}};
    // 400 preset zones against 400 instrument zones make 160000 pairs, and keys 0-10 never meet
    // 100-127, so no region would come out. A limit on output alone would not stop this.
    disjuntas.instrumentos = {std::vector<ZonaSf>(400, {{{43, teste::faixa(100, 127)}, {53, 0}}, {}})};
    disjuntas.presets = {{"P", 0, 0, std::vector<ZonaSf>(400, {{{43, teste::faixa(0, 10)}, {41, 0}}, {}})}};
    for (const FonteTeste &f : {teste::fonteDeBagsSobrepostas(40000, 60000), disjuntas}) {
        const auto bytes = f.bytes();
        ASSERT_LT(bytes.size(), 1u << 20);
        SoundFont sf(bytes);
        // Read after the font is opened, so parsing does not count toward the allowance of 256 MB.
        const long antes = picoDeMemoriaKb();
        try {
            sf.regioes(sf.presets()[0]);
            ADD_FAILURE() << "no error";
        } catch (const ErroFormato &e) {
            EXPECT_STREQ(e.what(), "preset do SoundFont grande demais");
        }
        EXPECT_LT(picoDeMemoriaKb() - antes, 256 * 1024);
    }
}

}  // namespace
