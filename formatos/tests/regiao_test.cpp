/*
 * Checks how a region and an import summary are turned into JSON and back. The fixed keys are
 * written for each region in a set order, and optional groups appear only when the setting that
 * turns them on is present. Reading fills gaps with defaults, rejects some wrong types and drops
 * unusable curves. copia must give the same result as writing and reading back, so a change to one
 * side has to be made in the other.
 */
#include "regiao.h"
#include "erro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using formatos::Json;
using formatos::Regiao;
using formatos::Resumo;

// Collects keys in the order the object iterates them, so comparing with a list checks the order
// as well as the names.
std::vector<std::string> chaves(const Json &j) {
    std::vector<std::string> v;
    for (const auto &[k, _] : j.items()) v.push_back(k);
    return v;
}

// The 54 keys a default region writes, in output order. The positions checked in the round-trip
// test depend on this list.
const std::vector<std::string> kSempre = {
    "sample",     "lokey",     "hikey",       "lovel",       "hivel",       "keycenter", "keytrack",  "tune",
    "transpose",  "volume",    "amp",         "pan",         "offset",      "end",       "loopMode",  "loopStart",
    "loopEnd",    "delay",     "attack",      "hold",        "decay",       "sustain",   "release",   "veltrack",
    "trigger",    "rtDecay",   "seqLength",   "seqPosition", "lorand",      "hirand",    "group",     "offBy",
    "cutoff",     "resonance", "filVeltrack", "filType",     "ampKeytrack", "xfInLoKey", "xfInHiKey", "xfOutLoKey",
    "xfOutHiKey", "xfInLoVel", "xfInHiVel",   "xfOutLoVel",  "xfOutHiVel",  "xfKeyGain", "xfVelGain", "onCC",
    "onCCLo",     "onCCHi",    "noise",       "pedalLo",     "pedalHi",     "label",
};

TEST(Regiao, RegiaoNovaEscreveSoAsChavesFixas) {
    const Json j = Regiao{}.toJson();
    EXPECT_EQ(chaves(j), kSempre);
    EXPECT_TRUE(j["loopMode"].is_null());
    EXPECT_TRUE(j["loopStart"].is_null());
    // Comparing the dumped text separates a real "100.0" from an integer "0", which a numeric
    // comparison would not do.
    EXPECT_EQ(j["keytrack"].dump(), "100.0");
    EXPECT_EQ(j["lokey"].dump(), "0");
    EXPECT_EQ(Regiao::fromJson(Json::object()), Regiao{});
}

TEST(Regiao, IdaEVoltaPreservaTudoMenosRotulo) {
    Regiao r;
    r.sample = "sf:3";
    r.lokey = 36;
    r.loopMode = "loop_sustain";
    r.loopStart = 10;
    r.loopEnd = 2000;
    // Optional settings are filled in so that their groups of keys are written; a field missing
    // from either direction would break the final equality.
    r.velcurve = std::vector<float>(128, 0.1f);
    r.detectar = r.reverso = true;
    r.loopTipo = 2;
    r.loopXf = 0.1;
    r.condCc = 1;
    r.condHi = 100;
    r.ccVol = 11;
    r.ccVolDb = -20;
    r.ccAmp = 2;
    r.pitchLfoDepth = 50;
    r.pitchLfoFreq = 5;
    r.ampLfoDepth = 3;
    r.filLfoDepth = 100;
    r.pegDepth = 100;
    r.fegDepth = -300;
    r.fegSustain = 20;
    r.filKeytrack = 12;
    r.filKeycenter = 0;
    r.ccFil = 74;
    r.xfCc = 4;
    r.xfCcOutHi = 127;
    r.rotuloGrupo = "grupo";
    const Json j = r.toJson();
    // The curve holds floats, so 0.1f shows its exact widened value in JSON.
    EXPECT_EQ(j["velcurve"][0].get<double>(), 0.10000000149011612);
    const std::vector<std::string> k = chaves(j);
    // velcurve goes in between veltrack and trigger, at index 24. That makes 55 keys, so the first
    // optional one after label is at index 55.
    EXPECT_EQ(k[24], "velcurve");
    EXPECT_EQ(k[55], "detectar");
    EXPECT_EQ(k.back(), "xfCcOutHi");
    // The group label is not written to JSON, so both reading back and copia are expected to lose
    // it.
    Regiao esperado = r;
    esperado.rotuloGrupo.clear();
    EXPECT_EQ(Regiao::fromJson(Json::parse(j.dump())), esperado);

    Regiao c = r.copia();
    EXPECT_EQ(c, esperado);
    (*c.velcurve)[5] = 1;
    // Changing the copy's curve must leave the original alone, so the vector cannot be shared.
    EXPECT_FLOAT_EQ((*r.velcurve)[5], 0.1f);
}

TEST(Regiao, FamiliasInativasNaoSaoEscritas) {
    Regiao r;
    // These values depend on a switch left off here: an LFO rate without depth, a crossfade below
    // zero and a range without its controller. They read back as defaults, 127 in the case of
    // condHi.
    r.pitchLfoFreq = 5;
    r.loopXf = -1;
    r.condHi = 100;
    const Regiao lida = Regiao::fromJson(r.toJson());
    EXPECT_EQ(lida.pitchLfoFreq, 0);
    EXPECT_EQ(lida.loopXf, 0);
    EXPECT_EQ(lida.condHi, 127);
    EXPECT_EQ(chaves(r.toJson()), kSempre);
}

// A copy is what a write and read back would give.
TEST(Regiao, CopiaIgualAEscreverELer) {
    Regiao inativas;
    inativas.pitchLfoFreq = 5;
    inativas.loopXf = -1;
    inativas.condHi = 100;
    inativas.ccFilCents = 30;
    inativas.rotuloGrupo = "g";
    Regiao curta;
    curta.velcurve = std::vector<float>(10, 0.5f);
    Regiao longa;
    longa.velcurve = std::vector<float>(130, 0.25f);
    // Same leftovers as above, but with the LFO depth and the controller set, so copia must now
    // keep the values it dropped before.
    Regiao ativa = inativas;
    ativa.pitchLfoDepth = 20;
    ativa.condCc = 64;
    ativa.loopMode = "loop_sustain";
    ativa.loopEnd = 99;
    for (const Regiao &r : {inativas, curta, longa, ativa}) EXPECT_EQ(r.copia(), Regiao::fromJson(r.toJson()));
    EXPECT_EQ(longa.copia().velcurve->size(), 128u);
}

TEST(Regiao, LeituraTolerante) {
    const Regiao r = Regiao::fromJson(Json::parse(
        R"({"lokey": 36.9, "hikey": -2.5, "noise": 1, "xfKeyGain": true, "end": 1e300, "tune": 3,
          "velcurve": "x", "loopStart": 4.7, "desconhecida": [1], "keytrack": null})"));
    // Fractions are cut towards zero and huge values stop at the 64-bit limit. The number 1 does
    // not count as true, null keeps the default of 100, and unknown keys are skipped.
    EXPECT_EQ(r.lokey, 36);
    EXPECT_EQ(r.hikey, -2);
    EXPECT_FALSE(r.noise);
    EXPECT_TRUE(r.xfKeyGain);
    EXPECT_EQ(r.end, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(r.tune, 3.0);
    EXPECT_FALSE(r.velcurve);
    EXPECT_EQ(r.loopStart, 4);
    EXPECT_EQ(r.keytrack, 100.0);
}

TEST(Regiao, TipoErradoFalha) {
    // Unlike the mismatches tolerated above, these must throw, including one bad element inside a
    // curve.
    for (const char *texto : {R"({"hikey": "60"})", R"({"tune": true})", R"({"sample": 3})", R"({"loopMode": 1})",
                              R"({"velcurve": [0, "a"]})"}) {
        EXPECT_THROW(Regiao::fromJson(Json::parse(texto)), formatos::ErroFormato) << texto;
    }
}

TEST(Regiao, CurvaPrecisaDeUmPontoPorVelocidade) {
    // A curve with fewer than 128 points is dropped, while a longer one is cut to 128.
    EXPECT_FALSE(Regiao::fromJson(Json::parse(R"({"velcurve": [0, 0.5, 1]})")).velcurve);
    Json longa = Json::array();
    for (int i = 0; i < 130; ++i) longa.push_back(i / 129.0);
    const auto curva = Regiao::fromJson(Json{{"velcurve", longa}}).velcurve;
    ASSERT_TRUE(curva);
    EXPECT_EQ(curva->size(), 128u);
}

// A summary is stored as counts and read back; a stored value that is not one
// (an older import's sentence, a damaged file) reads as none.
TEST(Resumo, IdaEVoltaELeituraDeValoresEstranhos) {
    // camadas belongs to porNome; the other kinds are built without it.
    for (const Resumo &r :
         {Resumo{Resumo::Tipo::timbres, 128}, Resumo{Resumo::Tipo::zonas, 0}, Resumo{Resumo::Tipo::porNome, 3, 2},
          Resumo{Resumo::Tipo::sampleUnico, 1}, Resumo{Resumo::Tipo::kit, 92}})
        EXPECT_EQ(Resumo::fromJson(r.toJson()), r) << r.toJson().dump();
    EXPECT_EQ((Resumo{Resumo::Tipo::porNome, 3, 2}.toJson()),
              Json::parse(R"({"tipo":"porNome","quantos":3,"camadas":2})"));
    // Strange values must read as empty and not throw. Among them are a count of 2^64 - 1, a
    // fractional count, and porNome without its camadas.
    for (const char *estranho :
         {R"("24 zonas")", "null", "[]", R"({"quantos":3})", R"({"tipo":"notas","quantos":3})", R"({"tipo":"zonas"})",
          R"({"tipo":"zonas","quantos":-1})", R"({"tipo":"zonas","quantos":2.5})", R"({"tipo":"zonas","quantos":"3"})",
          R"({"tipo":"zonas","quantos":18446744073709551615})", R"({"tipo":"porNome","quantos":3})"})
        EXPECT_EQ(Resumo::fromJson(Json::parse(estranho)), std::nullopt) << estranho;
}

}  // namespace
