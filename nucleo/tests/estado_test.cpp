/*
 * Tests the parameter state: how a set limits and rounds a value, which engine calls follow, when
 * the current program counts as edited, and what is captured or stored. Plain tests use a state
 * with no engine connected, while EstadoComMotor connects its port to a fake engine and compares
 * the recorded calls, their order included. Slots are written directly through comRef, with no
 * library load, so the tests of the edited flag call _conferir themselves after changing a slot.
 */
#include "nucleo/estado/estado.h"
#include "cfg_guardada.h"
#include "motor_falso.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "preferencias_memoria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace nucleo {

namespace {

using apoio::Chamada;
using apoio::MotorFalso;
using apoio::PreferenciasMemoria;

struct EstadoComMotor : ::testing::Test {
    // The body runs after the members below are built, so the fake engine is in place before the
    // port connects.
    EstadoComMotor() { estado.porta().ligar(); }
    MotorFalso motor;
    Estado estado;
};

constexpr double inf = std::numeric_limits<double>::infinity();

SlotInfo comRef(std::string ref) {
    SlotInfo s;
    s.ref = std::move(ref);
    return s;
}

}  // namespace

TEST(EstadoSet, LimitesPassosEAGuardaDaDivisao) {
    struct Caso {
        const char *chave;
        double valor, esperado;
    };
    // Infinities stop at the limits, and halves round away from zero: 2.5 gives 3 and -2.5 gives
    // -3. The splits stay at least one key apart: split.1 stops at 71, one below split.2, and
    // split.2 at 49, one above the 48 of split.1. For 71.6, rounding alone would give 72, so the
    // guard has to hold for the rounded value.
    const Caso casos[] = {
        {"master.volume", 20, 6},     {"master.volume", -inf, -60}, {"master.volume", inf, 6},
        {"master.transpose", 2.4, 2}, {"master.transpose", 2.5, 3}, {"master.transpose", -2.5, -3},
        {"master.transpose", 40, 12}, {"split.1", 80, 71},          {"split.2", 40, 49},
        {"split.1", 71.6, 71},        {"piano.lid", 1.2, 1},        {"synth.cutoff", 5, 20},
    };
    for (const auto &c : casos) {
        // A new state for each row, since a split moved by one row would shift the guard of the
        // next.
        Estado e;
        e.set(c.chave, c.valor);
        EXPECT_EQ(e.v(c.chave), c.esperado) << c.chave << " " << c.valor;
    }
    Estado e;
    e.set("split.2", 40);
    EXPECT_EQ(e.v("split.1"), 48) << "the guard never moves the other split";
}

TEST(EstadoSet, NaNEChavesDesconhecidasNaoMudamNada) {
    Estado e;
    int avisos = 0;
    QObject dono;
    e.n("master.volume").observar(&dono, [&] { ++avisos; });
    // NaN compares false with everything, so limits alone would not catch it. The set must drop it
    // whole: no new value, no notice to observers, no pending save.
    e.set("master.volume", std::nan(""));
    EXPECT_EQ(e.v("master.volume"), -2.4);
    // An unknown key throws, so a misspelt name shows up at once and is not quietly ignored.
    EXPECT_THROW(e.set("master.volumen", 1), std::out_of_range);
    EXPECT_THROW(e.v("x"), std::out_of_range);
    EXPECT_EQ(avisos, 0);
    EXPECT_FALSE(e.salvamentoPendente());
}

TEST(EstadoSet, OperacoesSobreOSet) {
    Estado e;
    // 0.52 lands within half a step of 0, and the rounding of set takes it there.
    e.setNorm("master.transpose", 0.52);
    EXPECT_EQ(e.v("master.transpose"), 0);
    e.setNorm("piano.cutoff", 0.5);
    // The cutoff's scale is logarithmic, so its middle is the geometric mean of 120 and 18000,
    // about 1470, and not 9060.
    EXPECT_NEAR(e.v("piano.cutoff"), std::sqrt(120.0 * 18000.0), 1e-9);
    EXPECT_NEAR(e.norm("piano.cutoff"), 0.5, 1e-12);
    e.alternar("fx1.on");
    EXPECT_TRUE(e.on("fx1.on"));
    e.restaurar("piano.cutoff");
    EXPECT_EQ(e.v("piano.cutoff"), 6000);
}

TEST_F(EstadoComMotor, EnviaValoresConvertidosComSeusIds) {
    // The engine gets its own units: 900 ms goes out as 0.9 s, and one octave down as -12
    // semitones.
    estado.set("piano.release", 900);
    estado.set("synth.la.oct", -1);
    estado.set("master.volume", -2.4);  // unchanged: nothing sent
    estado.set("organ.db3", 5);
    estado.set("split.1", 40);  // read by note routing only
    estado.seamlessAtivo = true;
    estado.set("piano.on", 0);
    estado.set("piano.level", 3);
    EXPECT_EQ(motor.chamadas, (std::vector<Chamada>{{"se_param", {110, 0.9f}},
                                                    {"se_param", {337, -12}},
                                                    {"se_param", {213, 5}},
                                                    {"se_param", {106, 0}},
                                                    {"se_param", {101, 3}}}));
}

TEST_F(EstadoComMotor, AfinacaoERoda) {
    estado.midi().bendAtual = 1;
    estado.set("synth.bend", 3);
    motor.chamadas.clear();
    estado.set("master.tune", 415);
    const auto af = motor.de("se_afinacao");
    ASSERT_EQ(af.size(), 5u);
    const double cents = 1200 * std::log2(415.0 / 440.0);
    EXPECT_NEAR(cents, -101.27, 0.01);
    // One tuning change resends all five layers, each with its pitch bend added. With the wheel
    // fully up, layer 2 follows synth.bend, 3 semitones or 300 cents, layers 1 and 3 bend by 200,
    // and layers 0 and 4 do not bend. Layer 2 thus gets about 198.73.
    const double esperado[] = {cents, 200 + cents, 300 + cents, 200 + cents, cents};
    for (int camada = 0; camada < 5; ++camada) {
        EXPECT_EQ(af[camada].args[0], camada);
        EXPECT_NEAR(af[camada].args[1], esperado[camada], 1e-3) << camada;
    }

    estado.midi().rodaAtual = 0.25;
    motor.chamadas.clear();
    // The first argument of se_roda is a set of bits for the wheel's targets, 3 by default.
    // Turning cutoff off leaves 2, and turning vibrato on adds 4, giving 6. The wheel's current
    // position goes along, so the change is heard without moving it.
    estado.set("wheel.cutoff", 0);
    estado.set("wheel.vibrato", 1);
    EXPECT_EQ(motor.chamadas, (std::vector<Chamada>{{"se_roda", {2, 0.25}}, {"se_roda", {6, 0.25}}}));
}

TEST_F(EstadoComMotor, SincronizarReenviaTudoEmOrdem) {
    apoio::cfgGuardada(estado.cfg, {{"poly", 64}});
    estado.sincronizar();
    const auto ps = motor.de("se_param");
    std::size_t comId = 0;
    // A negative engine id marks a parameter that is not sent by se_param, so it is left out of
    // the expected count.
    for (const Param &p : params()) comId += p.motor >= 0;
    // One polyphony for the piano, the sample, both synth sample layers, the synth's own voices and the organ's
    // samples.
    const int idsPolifonia[] = {SE_PARAM_PIANO + SE_PART_POLYPHONY, SE_PARAM_SAMPLE + SE_PART_POLYPHONY,
                                SE_PARAM_SYNTH_LAYERS_POLYPHONY, SE_PARAM_SYNTH_POLYPHONY, SE_PARAM_ORGAN_POLYPHONY};
    // Must stop the test on a mismatch, because the lines below index past comId.
    ASSERT_EQ(ps.size(), comId + std::size(idsPolifonia));
    EXPECT_EQ(ps.front(), (Chamada{"se_param", {0, -2.4f}}));
    for (std::size_t i = 0; i < std::size(idsPolifonia); ++i)
        EXPECT_EQ(ps[comId + i].args, (std::vector<double>{double(idsPolifonia[i]), 64}));
    const auto n = motor.chamadas.size();
    // The calls end with five tunings, one for each layer, at n - 6 to n - 2, and then the wheel.
    EXPECT_EQ(motor.chamadas[n - 6].nome, "se_afinacao");
    EXPECT_EQ(motor.chamadas[n - 1], (Chamada{"se_roda", {3, 0}}));
}

TEST(EstadoMotor, NadaChegaAUmMotorDesligado) {
    MotorFalso motor;
    Estado e;
    e.set("piano.level", 3);
    e.set("master.tune", 420);
    e.sincronizar();
    EXPECT_TRUE(motor.chamadas.empty());
    EXPECT_EQ(e.v("piano.level"), 3);
}

TEST(EstadoEditado, SegueOProgramaAtual) {
    Estado e;
    // These are the instruments of the current program f01, so piano.reson is the one difference
    // left.
    e.slot(nucleo::slotPiano) = comRef("f:sal4");
    e.slot(nucleo::slotSample) = comRef("f:strings");
    e._conferir();  // fresh state vs f01: f01 stores piano.reson 45
    EXPECT_TRUE(e.editado.valor());
    e.set("piano.reson", 45);
    EXPECT_FALSE(e.editado.valor());
    for (const char *chave : {"piano.soft", "sample.soft", "master.volume", "eq.low", "piano.lidcut1"}) {
        // Moves each value by a whole step, or by 0.5 where there is no step, so that rounding
        // cannot undo the change. These keys are not compared with the program.
        e.set(chave, params().at(chave).padrao + (params().at(chave).passo > 0 ? 1 : 0.5));
        EXPECT_FALSE(e.editado.valor()) << chave;
    }
    e.set("master.tempo", 100);
    EXPECT_TRUE(e.editado.valor());
    e.set("master.tempo", 124);
    EXPECT_FALSE(e.editado.valor());
    e.slot(nucleo::slotSynthA) = comRef("f:gm#0:48");
    e._conferir();
    EXPECT_TRUE(e.editado.valor());
    e.slot(nucleo::slotSynthA) = comRef("");
    // An id that matches no program leaves nothing to compare with, and that counts as edited.
    e.presetAtual = "nao-existe";
    e._conferir();
    EXPECT_TRUE(e.editado.valor());
}

TEST(EstadoCapturar, DiferencasDosPadroesNaOrdemDaTabela) {
    Estado e;
    EXPECT_TRUE(e.capturar().empty());
    // Set out of table order on purpose: the capture must return master, piano, rev. With true, it
    // leaves master.volume out.
    e.set("rev.mix", 30);
    e.set("master.volume", -6);
    e.set("piano.level", 5);
    EXPECT_EQ(e.capturar(), (MapaParams{{"master.volume", -6}, {"piano.level", 5}, {"rev.mix", 30}}));
    EXPECT_EQ(e.capturar(true), (MapaParams{{"piano.level", 5}, {"rev.mix", 30}}));
}

TEST(EstadoTampa, OsCortesDaTampaVivemComOInstrumentoDoPiano) {
    PreferenciasMemoria prefs;
    Biblioteca bib;
    bib.lerPref = [&](const std::string &k) { return prefs.ler(k); };
    bib.gravarPref = [&](const std::string &k, const std::string &t) { prefs.gravar(k, t); };
    Estado e;
    e.definirBiblioteca(&bib);
    const auto gravacoes = [&] { return prefs.gravacoes["edicoes"]; };

    e.set("piano.lidcut1", 3000);  // no piano instrument: nothing stored
    EXPECT_EQ(gravacoes(), 0);

    e.slot(nucleo::slotPiano) = comRef("f:sal4");
    e.set("piano.lidcut1", 2500);
    EXPECT_EQ(bib.edicoes("f:sal4")["inst"]["piano.lidcut1"], 2500);
    // 2000 is the default, so the stored entry is removed and not written as 2000.
    e.set("piano.lidcut1", 2000);
    EXPECT_FALSE(bib.edicoes("f:sal4")["inst"].contains("piano.lidcut1"));

    bib.salvarEdicoes("u:x", Json{{"inst", {{"piano.lidcut0", 900}, {"piano.lidcut2", "ruim"}}}});
    // Counted after salvarEdicoes, whose own write would otherwise be included.
    const int antes = gravacoes();
    e.set("piano.lidcut2", 5000, false);
    // Cuts that u:x lacks or stores as something other than a number go back to their defaults,
    // 2000 and 10000. The slot still names f:sal4, so writing while applying would put the cuts of
    // u:x into its edits.
    e.aplicarTampaDoTimbre("u:x");
    EXPECT_EQ(e.v("piano.lidcut0"), 900);
    EXPECT_EQ(e.v("piano.lidcut1"), 2000);
    EXPECT_EQ(e.v("piano.lidcut2"), 10000);
    EXPECT_EQ(gravacoes(), antes + 1) << "only the direct set above writes edits";
    e.set("piano.lidcut0", 1000);
    EXPECT_EQ(gravacoes(), antes + 2) << "a set after taking them over writes again";
}

}  // namespace nucleo
