/*
 * Feeds small DecentSampler documents to lerDspreset and checks the regions, summary and errors
 * that come back. The table tests build their XML with preset, which can put attributes on the
 * groups, group or sample element, and read the one resulting region through unica. Each row names
 * the field to look at by a member pointer. Later tests write out whole documents to check
 * nesting, sequence lengths, paths, failures and entities.
 */
#include "dspreset.h"
#include "erro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using formatos::ErroFormato;
using formatos::Regiao;
using formatos::Resumo;
namespace dspreset = formatos::dspreset;

// Where numbers too large for int64 must end up, instead of wrapping.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// One sample with attributes on each of the three levels.
std::string preset(const std::string &sample, const std::string &grupo = "", const std::string &grupos = "") {
    return "<DecentSampler title=\"T\"><groups " + grupos + "><group " + grupo + "><sample path=\"a.wav\" " + sample +
           "/></group></groups></DecentSampler>";
}

// Returns a value, so it cannot use ASSERT; an empty result is reported and replaced by a default
// Regiao, which keeps the caller from indexing an empty vector.
Regiao unica(const std::string &xml) {
    const auto r = dspreset::lerDspreset(xml, "inst/x.dspreset");
    EXPECT_EQ(r.regioes.size(), 1u) << xml;
    return r.regioes.empty() ? Regiao{} : r.regioes[0];
}

// The three strings are attributes for the sample, group and groups elements; campo selects the
// field of the region to compare.
struct CasoReal {
    const char *sample, *grupo, *grupos;
    double Regiao::*campo;
    double esperado;
};

TEST(Dspreset, Reais) {
    constexpr double kMax = std::numeric_limits<double>::max();
    // Volumes of the levels add up in dB: a group at 0.5 is about -6.02, and with -6dB on groups
    // the result is about -12.02. A plain 0 becomes -120 instead of minus infinity, and unreadable
    // text counts as 0 dB. Tuning goes from semitones to cents, so -0.5 gives -50. Sustain,
    // ampVelTrack and pitchKeyTrack are scaled by 100; sustain stops at 100 and ampVelTrack at 0,
    // while pitchKeyTrack may go negative. Release is never below 0.01 in these rows.
    const CasoReal casos[] = {
        {"", "volume=\"0.5\"", "volume=\"-6dB\"", &Regiao::volume, -6 + 20 * std::log10(0.5)},
        {"volume=\" -3 DB \"", "volume=\"2db\"", "", &Regiao::volume, -1},
        {"volume=\"0\"", "", "", &Regiao::volume, -120},
        {"volume=\"x\"", "", "", &Regiao::volume, 0},
        {"", "", "", &Regiao::volume, 0},
        {"volume=\"1e308dB\"", "volume=\"1e308dB\"", "", &Regiao::volume, kMax},
        {"tuning=\"-0.5\"", "", "", &Regiao::tune, -50},
        {"", "tuning=\"2\"", "", &Regiao::tune, 200},
        {"tuning=\"1e308\"", "", "", &Regiao::tune, kMax},
        {"pan=\"-150\"", "", "", &Regiao::pan, -100},
        {"", "", "pan=\"30\"", &Regiao::pan, 30},
        {"attack=\"0.2\" decay=\"-1\"", "", "", &Regiao::attack, 0.2},
        {"attack=\"0.2\" decay=\"-1\"", "", "", &Regiao::decay, -1},
        {"", "", "", &Regiao::sustain, 100},
        {"sustain=\"0.25\"", "", "", &Regiao::sustain, 25},
        {"sustain=\"3\"", "", "", &Regiao::sustain, 100},
        {"", "", "", &Regiao::release, 0.1},
        {"release=\"0\"", "", "", &Regiao::release, 0.01},
        {"", "", "", &Regiao::veltrack, 100},
        {"ampVelTrack=\"0.5\"", "", "", &Regiao::veltrack, 50},
        {"", "ampVelTrack=\"-1\"", "", &Regiao::veltrack, 0},
        {"", "", "", &Regiao::keytrack, 100},
        {"pitchKeyTrack=\"-2\"", "", "", &Regiao::keytrack, -200},
        {"pitchKeyTrack=\"-1e308\"", "", "", &Regiao::keytrack, -kMax},
    };
    for (const auto &c : casos) {
        const std::string xml = preset(c.sample, c.grupo, c.grupos);
        // The tolerance is for the logarithm. The kMax rows still demand a finite result, because
        // infinity would differ from kMax by infinity.
        EXPECT_NEAR(unica(xml).*c.campo, c.esperado, 1e-9) << xml;
    }
}

// Like CasoReal, but for the integer fields and with no attributes on groups.
struct CasoInteiro {
    const char *sample, *grupo;
    std::int64_t Regiao::*campo;
    std::int64_t esperado;
};

TEST(Dspreset, Inteiros) {
    // A lone rootNote narrows the range to that key, and a missing root takes loNote. An
    // unreadable loNote counts as absent. Halves round away from zero: 10.5 gives 11 and -10.5
    // gives -11. hiVel is not cut to 127. Under seqMode "always" the written position is ignored
    // and 1 is used. Sequence position and length are limited separately: 200 becomes 64 and -5
    // becomes 1.
    const CasoInteiro casos[] = {
        {"loNote=\"40\" hiNote=\"50\"", "", &Regiao::lokey, 40},
        {"loNote=\"40\" hiNote=\"50\"", "", &Regiao::hikey, 50},
        {"loNote=\"40\" hiNote=\"50\"", "", &Regiao::keycenter, 40},
        {"rootNote=\"C4\"", "", &Regiao::lokey, 60},
        {"rootNote=\"C4\"", "", &Regiao::hikey, 60},
        {"rootNote=\"C4\" loNote=\"x\"", "", &Regiao::lokey, 60},
        {"", "rootNote=\"62\" loNote=\"50\"", &Regiao::keycenter, 62},
        {"", "", &Regiao::lokey, 0},
        {"", "", &Regiao::hikey, 127},
        {"", "", &Regiao::keycenter, 0},
        {"loVel=\"10.5\"", "", &Regiao::lovel, 11},
        {"loVel=\"-10.5\"", "", &Regiao::lovel, -11},
        {"hiVel=\"300\"", "", &Regiao::hivel, 300},
        {"loVel=\"1e30\"", "", &Regiao::lovel, kInt64Max},
        {"start=\"99.5\" end=\"1000\"", "", &Regiao::offset, 100},
        {"start=\"99.5\" end=\"1000\"", "", &Regiao::end, 1000},
        {"seqMode=\"round_robin\" seqPosition=\"2\"", "seqLength=\"4\"", &Regiao::seqLength, 4},
        {"seqMode=\"round_robin\" seqPosition=\"2\"", "seqLength=\"4\"", &Regiao::seqPosition, 2},
        {"seqMode=\"always\" seqPosition=\"2\"", "", &Regiao::seqPosition, 1},
        {"seqMode=\"TRUE_RANDOM\" seqPosition=\"200\"", "seqLength=\"-5\"", &Regiao::seqPosition, 64},
        {"seqMode=\"TRUE_RANDOM\" seqPosition=\"200\"", "seqLength=\"-5\"", &Regiao::seqLength, 1},
    };
    for (const auto &c : casos) {
        const std::string xml = preset(c.sample, c.grupo);
        EXPECT_EQ(unica(xml).*c.campo, c.esperado) << xml;
    }
}

TEST(Dspreset, LacoGatilhoERotulo) {
    const Regiao semLaco = unica(preset(""));
    EXPECT_EQ(semLaco.loopMode, "no_loop");
    // loopStart and loopEnd are optionals; without a loop the start stays unset rather than 0.
    EXPECT_FALSE(semLaco.loopStart);
    EXPECT_EQ(semLaco.trigger, "attack");
    EXPECT_FALSE(semLaco.noise);
    EXPECT_EQ(semLaco.label, "");

    const Regiao maiusculas = unica(preset("loopEnabled=\"TRUE\""));
    EXPECT_EQ(maiusculas.loopMode, "loop_continuous");
    // Once the loop is on, a missing start becomes 0, while a missing end stays unset.
    EXPECT_EQ(maiusculas.loopStart, 0);
    EXPECT_FALSE(maiusculas.loopEnd);

    // Every spelling of the format's booleans, in any case.
    for (const auto &[texto, liga] : std::vector<std::pair<const char *, bool>>{{"1", true},
                                                                                {"true", true},
                                                                                {"True", true},
                                                                                {" 1 ", true},
                                                                                {"0", false},
                                                                                {"false", false},
                                                                                {"FALSE", false},
                                                                                {"yes", false},
                                                                                {"", false}}) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(unica(preset(std::string("loopEnabled=\"") + texto + "\"")).loopMode,
                  liga ? "loop_continuous" : "no_loop");
    }

    // Loop points on the sample combine with loopEnabled from the group. The end in the XML is the
    // last frame played and the region stores one past it, so 99 becomes 100.
    const Regiao laco = unica(preset("loopStart=\"10\" loopEnd=\"99\"", "loopEnabled=\"true\" name=\"Sus\""));
    EXPECT_EQ(laco.loopStart, 10);
    EXPECT_EQ(laco.loopEnd, 100);
    EXPECT_EQ(laco.label, "Sus");
    // The step to one past the end must not overflow when the value is already at the limit.
    EXPECT_EQ(unica(preset("loopEnabled=\"true\" loopEnd=\"1e300\"")).loopEnd, kInt64Max);

    // The trigger is inherited from groups and compared without regard to case; a release trigger
    // also sets noise.
    const Regiao soltura = unica(preset("", "", "trigger=\"Release\""));
    EXPECT_EQ(soltura.trigger, "release");
    EXPECT_TRUE(soltura.noise);
    // A trigger other than release falls back to attack.
    EXPECT_EQ(unica(preset("trigger=\"first\"")).trigger, "attack");
    // The name of the groups element is not used as a label, unlike that of a group.
    EXPECT_EQ(unica(preset("", "", "name=\"x\"")).label, "");
}

TEST(Dspreset, GruposESequencias) {
    // seqMode stands on groups and must reach both playing groups. Paths are resolved against the
    // folder of the preset, so ../up.wav under lib/Grand becomes lib/up.wav.
    const auto r = dspreset::lerDspreset(R"(<?xml version="1.0"?>
<DecentSampler title="Grand">
  <ui><deep><groups seqMode="random">
    <group name="A">
      <sample path="s/1.wav" seqPosition="1"/>
      <sample path="s/2.wav" seqPosition="2"/>
      <sample seqPosition="3"/>
      <sample path="" seqPosition="4"/>
      <sample path="s/3.wav" seqPosition="3"/>
    </group>
    <group><other/></group>
    <group><sample path="../up.wav"/></group>
  </groups></deep></ui>
  <groups><group><sample path="never.wav"/></group></groups>
</DecentSampler>)",
                                         "lib/Grand/x.dspreset");
    EXPECT_EQ(r.formato, "DecentSampler");
    EXPECT_EQ(r.nome, "Grand");
    EXPECT_EQ(r.resumo, (Resumo{Resumo::Tipo::zonas, 4}));
    ASSERT_EQ(r.regioes.size(), 4u);
    // The first <groups> in document order, however deep; samples without a
    // path count towards the default round-robin length.
    const char *samples[] = {"lib/Grand/s/1.wav", "lib/Grand/s/2.wav", "lib/Grand/s/3.wav", "lib/up.wav"};
    // Group A has length 4, which matches its highest seqPosition, found on the sample with an
    // empty path, and not the three regions made or the five samples listed. The last region has
    // no position and gets 1 of 1.
    const std::int64_t comprimentos[] = {4, 4, 4, 1};
    const std::int64_t posicoes[] = {1, 2, 3, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.regioes[i].sample, samples[i]);
        EXPECT_EQ(r.regioes[i].seqLength, comprimentos[i]) << i;
        EXPECT_EQ(r.regioes[i].seqPosition, posicoes[i]) << i;
        EXPECT_EQ(r.regioes[i].label, i < 3 ? "A" : "");
    }
}

TEST(Dspreset, SequenciaPadraoEPastas) {
    // With no seqLength given, positions 1 to 3 yield a length of 3. The preset lies at the root,
    // so both ".." of the last path are dropped.
    const auto r = dspreset::lerDspreset(R"(<DecentSampler><groups><group seqMode="round_robin">
      <sample path="a.wav" seqPosition="1"/><sample path="b.wav" seqPosition="2"/><sample path="c.wav" seqPosition="3"/>
      </group><group><sample path="../../fora.wav"/></group></groups></DecentSampler>)",
                                         "x.dspreset");
    ASSERT_EQ(r.regioes.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.regioes[i].seqLength, 3);
        EXPECT_EQ(r.regioes[i].seqPosition, i + 1);
    }
    EXPECT_EQ(r.regioes[0].sample, "a.wav");
    EXPECT_EQ(r.regioes[3].sample, "fora.wav");
    EXPECT_EQ(r.nome, "");
}

TEST(Dspreset, Falhas) {
    // Caught by hand, not by EXPECT_THROW, because the message is checked too; FAIL is reached
    // only if nothing was thrown.
    try {
        dspreset::lerDspreset("<DecentSampler><group/></DecentSampler>", "x.dspreset");
        FAIL();
    } catch (const ErroFormato &e) {
        EXPECT_STREQ(e.what(), "dspreset sem <groups>");
    }
    try {
        dspreset::lerDspreset("<DecentSampler><groups></DecentSampler>", "x.dspreset");
        FAIL();
    } catch (const ErroFormato &e) {
        // This is pugixml's own description of the error, so the parser's text has to reach the
        // caller unchanged.
        EXPECT_STREQ(e.what(), "Start-end tags mismatch");
    }
    EXPECT_THROW(dspreset::lerDspreset("", "x.dspreset"), ErroFormato);

    std::string muitas = "<groups><group>";
    // The <= makes one sample more than kMaxRegioes, the smallest count that must be refused. The
    // text is otherwise well formed, with groups itself as the root.
    for (std::size_t i = 0; i <= formatos::kMaxRegioes; ++i) muitas += "<sample path=\"a\"/>";
    muitas += "</group></groups>";
    try {
        dspreset::lerDspreset(muitas, "x.dspreset");
        FAIL();
    } catch (const ErroFormato &e) {
        EXPECT_STREQ(e.what(), "dspreset grande demais");
    }
}

// Entities declared in a DTD stay as written: a billion-laughs document costs
// nothing.
TEST(Dspreset, EntidadesDoDtdNaoExpandem) {
    // Each level names the previous one ten times, so a full expansion of l9 would be 10^9 copies
    // of "lol", about 3 GB.
    std::string dtd = "<!DOCTYPE d [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    dtd += "]>";
    const auto r = dspreset::lerDspreset(
        dtd +
            "<DecentSampler title=\"&l9;\"><groups><group><sample path=\"&l9;.wav\"/></group></groups></DecentSampler>",
        "x.dspreset");
    EXPECT_EQ(r.nome, "&l9;");
    ASSERT_EQ(r.regioes.size(), 1u);
    EXPECT_EQ(r.regioes[0].sample, "&l9;.wav");
    // The predefined &amp; and numeric references such as &#65; are still decoded; only the
    // declared entities stay as text.
    EXPECT_EQ(unica(preset("", "name=\"a&amp;b&#65;\"")).label, "a&bA");
}

}  // namespace
