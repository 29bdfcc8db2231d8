/*
 * Checks the parameter table that params() returns, first as a whole and then through sample
 * values. One pass walks the entries and tests key, range, default, 0 to 1 position and engine id
 * together, with apenasApp as an independent list of the keys that carry no engine id. The other
 * tests look entries up by key and pin the text shown for a value, the number handed to the engine
 * and the mapping between control positions and values.
 */
#include "nucleo/estado/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace nucleo {

namespace {

bool apenasApp(const std::string &chave) {
    static const std::set<std::string> globais = {"master.transpose", "master.tune",  "master.octave", "split.1",
                                                  "split.2",          "wheel.cutoff", "wheel.reverb",  "wheel.vibrato"};
    static const std::set<std::string> sufixos = {"oct", "zlo", "zmid", "zhi", "ch", "bend"};
    const auto ponto = chave.find('.');
    const std::string camada = chave.substr(0, ponto), resto = chave.substr(ponto + 1);
    const bool camadaPrincipal = camada == "piano" || camada == "organ" || camada == "synth" || camada == "sample";
    return globais.count(chave) || (camadaPrincipal && sufixos.count(resto));
}

}  // namespace

TEST(Params, CadaEntradaECoerente) {
    const auto &tab = params();
    ASSERT_EQ(tab.size(), 150u);
    EXPECT_EQ(tab.begin()->chave, "master.volume");
    EXPECT_EQ((tab.end() - 1)->chave, "eq.high");
    std::set<std::string> chaves;
    std::set<int> ids;
    for (const Param &p : tab) {
        SCOPED_TRACE(p.chave);
        EXPECT_TRUE(chaves.insert(p.chave).second);
        EXPECT_LT(p.min, p.max);
        EXPECT_GE(p.padrao, p.min);
        EXPECT_LE(p.padrao, p.max);
        if (p.passo > 0) {
            EXPECT_EQ(p.ajustarPasso(p.padrao), p.padrao);
        }
        // A logarithmic scale has no value at zero or below.
        if (p.log) {
            EXPECT_GT(p.min, 0);
        }
        EXPECT_EQ(p.deNorm(0), p.min);
        EXPECT_EQ(p.deNorm(1), p.max);
        EXPECT_EQ(p.norm(p.min - 1e9), 0);
        EXPECT_EQ(p.norm(p.max + 1e9), 1);
        // The tolerance grows with the default but never drops below 1e-9: a default of 1000
        // allows 1e-6, a default of 0 still allows 1e-9.
        EXPECT_NEAR(p.deNorm(p.norm(p.padrao)), p.padrao, 1e-9 * std::max(1.0, std::fabs(p.padrao)));
        EXPECT_FALSE(p.texto(p.padrao).empty());
        // Holds both ways: a new entry without an engine id must also be covered by apenasApp, and
        // a key covered there must not gain one.
        ASSERT_EQ(p.motor < 0, apenasApp(p.chave));
        if (p.motor >= 0) {
            EXPECT_TRUE(ids.insert(p.motor).second) << "id repetido " << p.motor;
            // Group * 100 + index: the group names the block of the key.
            const std::string grupo = p.chave.substr(0, p.chave.find('.'));
            // Any group not named here belongs to block 5, so fx1, eq and amp share it; an id of
            // 312 gives 3 and fits only synth.
            const int esperado = grupo == "master"   ? 0
                                 : grupo == "piano"  ? 1
                                 : grupo == "organ"  ? 2
                                 : grupo == "synth"  ? 3
                                 : grupo == "sample" ? 4
                                                     : 5;
            EXPECT_EQ(p.motor / 100, esperado);
        }
    }
}

TEST(Params, ChavesDesconhecidasSaoErros) {
    EXPECT_THROW(params().at("piano.volume"), std::out_of_range);
    EXPECT_EQ(params().procurar("master"), nullptr);
}

TEST(Params, TextosMostrados) {
    struct Caso {
        const char *chave;
        double valor;
        const char *texto;
    };
    // Several values sit just beside a switch of format. The release unit is chosen before
    // rounding, so 999.6 reads 1000 ms and 1000 reads 1.00 s, while the thousands comma follows
    // the rounded number, so 999.6 Hz reads 1,000 Hz.
    const Caso casos[] = {
        {"master.volume", 0, "+0.0 dB"},
        {"master.volume", -2.4, "-2.4 dB"},
        {"master.tempo", 124, "124.0"},
        {"master.transpose", 2, "TRANS +2"},
        {"master.transpose", 0, "TRANS 0"},
        {"master.transpose", -3, "TRANS -3"},
        {"master.tune", 440, "440 Hz"},
        {"master.octave", 1, "+1"},
        {"master.octave", -2, "-2"},
        {"split.1", 48, "48"},
        {"piano.level", 8.2, "8.2"},
        {"piano.pan", -0.019, "C"},
        {"piano.pan", 0.5, "R50"},
        {"organ.pan", -1, "L100"},
        {"synth.oct", 1, "OCT +1"},
        {"sample.oct", -2, "OCT -2"},
        {"piano.ch", 0, "ALL"},
        {"piano.ch", 16, "CH 16"},
        {"piano.bend", 0, "BEND OFF"},
        {"synth.bend", 2, "BEND ±2"},
        {"piano.release", 450, "450 ms"},
        {"piano.release", 999.6, "1000 ms"},
        {"piano.release", 1000, "1.00 s"},
        {"sample.release", 1500, "1.50 s"},
        {"piano.detune", 0, "+0 ct"},
        {"piano.detune", -12, "-12 ct"},
        {"piano.noise", -59.5, "OFF"},
        {"piano.noise", -6, "-6.0 dB"},
        {"piano.veltrack", 65, "65%"},
        {"piano.offset", 0.4, "0 ms"},
        {"piano.offset", 120, "120 ms"},
        {"piano.cutoff", 95.5, "95.5 Hz"},
        {"piano.cutoff", 400, "400 Hz"},
        {"synth.cutoff", 1480, "1,480 Hz"},
        {"synth.cutoff", 18000, "18,000 Hz"},
        {"eq.lmidf", 999.6, "1,000 Hz"},
        {"piano.reson", 0.4, "OFF"},
        {"piano.reson", 45, "45%"},
        {"piano.lidcut0", 19500, "OFF"},
        {"piano.lidcut1", 19499, "19,499 Hz"},
        {"organ.drive", 4, "+4.0dB"},
        {"organ.click", 0.5, "50%"},
        {"synth.detune", 8, "+8 ct"},
        {"synth.lforate", 4.2, "4.2 Hz"},
        {"synth.lfodepth", 6, "6 ct"},
        {"synth.glide", 32, "32 ms"},
        {"synth.drive", 3, "+3 dB"},
        {"synth.la.oct", -1, "OCT -1"},
        {"fx1.rate", 1.25, "1.25 Hz"},
        {"fx2.time", 0, "1/2"},
        {"fx2.time", 3, "1/8d"},
        {"fx2.time", 7, "1/16"},
        {"amp.bass", 1.5, "+1.5dB"},
        {"amp.mid", -2, "-2.0dB"},
        {"comp.thr", -18, "-18 dB"},
        {"comp.ratio", 4, "4.0:1"},
        {"comp.ratio", 20, "20:1"},
        {"rev.decay", 2.8, "2.8 s"},
    };
    for (const auto &c : casos) EXPECT_EQ(params().at(c.chave).texto(c.valor), c.texto) << c.chave << " " << c.valor;
}

TEST(Params, ConversoesParaOMotor) {
    // Times go from milliseconds to seconds and octaves to semitones, so 450 becomes 0.45 and -1
    // becomes -12; synth.a passes unchanged.
    EXPECT_DOUBLE_EQ(params().at("piano.release").paraMotor(450), 0.45);
    EXPECT_DOUBLE_EQ(params().at("sample.offset").paraMotor(250), 0.25);
    EXPECT_DOUBLE_EQ(params().at("synth.la.oct").paraMotor(-1), -12);
    EXPECT_DOUBLE_EQ(params().at("synth.lb.oct").paraMotor(2), 24);
    EXPECT_DOUBLE_EQ(params().at("synth.a").paraMotor(12), 12);
    int convertidos = 0;
    for (const Param &p : params()) convertidos += p.conv != nullptr;
    EXPECT_EQ(convertidos, 6);
}

TEST(Params, PosicoesDosControles) {
    // Halfway on a logarithmic control is the geometric mean of the ends, here about 1470 Hz, not
    // the arithmetic 9060.
    EXPECT_NEAR(params().at("piano.cutoff").deNorm(0.5), std::sqrt(120.0 * 18000.0), 1e-9);
    EXPECT_EQ(params().at("master.transpose").deNorm(0.52), 0);
    EXPECT_EQ(params().at("master.transpose").deNorm(0.55), 1);
    // NaN counts as the low end in both directions; ordered comparisons with it are false, so a
    // plain clamp could let it through.
    EXPECT_EQ(params().at("master.volume").norm(std::nan("")), 0);
    EXPECT_EQ(params().at("master.volume").deNorm(std::nan("")), -60);
    EXPECT_EQ(params().at("master.volume").norm(-27), 0.5);
}

}  // namespace nucleo
