/*
 * Tests PortaMotor, the gate that passes play calls to the engine's C functions only while it is
 * on. One shared list of actions, each with the engine calls it should cause, runs against a
 * recording engine with the gate off, on and off again, and then against an engine with no
 * functions. The last fixture changes the state before the engine starts and checks what is sent
 * when Motor comes up.
 */
#include "nucleo/motor/porta_motor.h"
#include "motor_falso.h"
#include "nucleo/estado/estado.h"
#include "nucleo/estado/params.h"
#include "nucleo/motor/motor.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"

#include <orvalis_engine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace nucleo {

namespace {

using apoio::Chamada;
using Bytes = std::vector<std::uint8_t>;

// Each play-time call of the door, and what the engine gets of it.
struct Caso {
    const char *nome;
    std::function<void(PortaMotor &)> chamar;
    // Compared as a whole list, so order matters and an extra engine call also fails.
    std::vector<Chamada> esperado;
};

// Builds a new list on each call. Two entries fan out: sustain at 127 sends level 1 to layers 0 to
// 3 and then controller 64 to layers 0 and 3 only, and panic sends se_panic first and then lifts
// the pedal on layers 0 to 3. Layer 4 gets no pedal call in either.
std::vector<Caso> casos() {
    return {
        {"param", [](PortaMotor &p) { p.param(SE_PARAM_PAD_VOLUME, -6); }, {{"se_param", {SE_PARAM_PAD_VOLUME, -6}}}},
        {"note on", [](PortaMotor &p) { p.notaOn(SE_LAYER_ORGAN, 60, 100); }, {{"se_note_on", {1, 60, 100}}}},
        {"note off", [](PortaMotor &p) { p.notaOff(SE_LAYER_PAD, 48); }, {{"se_note_off", {4, 48}}}},
        {"note offs by pairs",
         [](PortaMotor &p) {
             p.notasOff({0, 60, 2, 72, 3});
         },  // an odd tail is no pair
         {{"se_note_off", {0, 60}}, {"se_note_off", {2, 72}}}},
        {"controller", [](PortaMotor &p) { p.cc(SE_LAYER_SYNTH, 11, 90, 40); }, {{"se_cc", {2, 11, 90, 40}}}},
        {"sustain",
         [](PortaMotor &p) { p.sustain(127, 0); },
         {{"se_pedal_nivel", {0, 1}},
          {"se_pedal_nivel", {1, 1}},
          {"se_pedal_nivel", {2, 1}},
          {"se_pedal_nivel", {3, 1}},
          {"se_cc", {0, 64, 127, 0}},
          {"se_cc", {3, 64, 127, 0}}}},
        {"wheel", [](PortaMotor &p) { p.roda(5, 0.5); }, {{"se_roda", {5, 0.5}}}},
        {"tuning", [](PortaMotor &p) { p.afinacao(SE_LAYER_PIANO, -25); }, {{"se_afinacao", {0, -25}}}},
        {"slot", [](PortaMotor &p) { p.slot(SE_PART_PAD, 7); }, {{"se_slot", {5, 7}}}},
        {"panic",
         [](PortaMotor &p) { p.panico(); },
         {{"se_panic", {1}}, {"se_pedal", {0, 0}}, {"se_pedal", {1, 0}}, {"se_pedal", {2, 0}}, {"se_pedal", {3, 0}}}},
    };
}

TEST(PortaMotor, LigadaCadaChamadaChegaAoMotorComoEstaDesligadaNenhuma) {
    for (const Caso &c : casos()) {
        // A new engine record and a new gate for each case, so no call carries over; the gate
        // starts off.
        apoio::MotorFalso motor;
        PortaMotor porta;
        c.chamar(porta);
        EXPECT_TRUE(motor.chamadas.empty()) << c.nome;
        porta.ligar();
        c.chamar(porta);
        EXPECT_EQ(motor.chamadas, c.esperado) << c.nome;
        motor.chamadas.clear();
        porta.desligar();
        c.chamar(porta);
        EXPECT_TRUE(motor.chamadas.empty()) << c.nome;
    }
}

TEST(PortaMotor, UmSlotSoContaComoPostoComOMotorLigado) {
    apoio::MotorFalso motor;
    PortaMotor porta;
    EXPECT_FALSE(porta.slot(SE_PART_PIANO, 3));
    porta.ligar();
    EXPECT_TRUE(porta.slot(SE_PART_PIANO, 3));
}

// An engine binding in which every function is missing: any call that got
// through would throw.
class SemMotor : public ::testing::Test {
protected:
    SemMotor() { nativo::usarTabela(&vazia_); }
    // The destructor body runs before vazia_ is destroyed, so the binding is not left pointing at
    // a dead table.
    ~SemMotor() override { nativo::usarTabela(nullptr); }

private:
    nativo::Funcoes vazia_{};
};

TEST_F(SemMotor, ComOMotorDesligadoTocarNaoChegaAoMotorENaoFalha) {
    for (const Caso &c : casos()) {
        PortaMotor porta;
        EXPECT_NO_THROW(c.chamar(porta)) << c.nome;
    }
    apoio::RelogioFalso relogio{10'000};
    Estado estado{relogio};
    estado.set("organ.on", 1);
    estado.set("master.tune", 442);
    estado.set("wheel.vibrato", 1);
    // The note is released while controllers 64 and 66 are both down, and 66 goes up after it, so
    // the list covers held notes as well as plain ones.
    for (const Bytes &b : std::vector<Bytes>{{0x90, 60, 100},
                                             {0xB0, 64, 127},
                                             {0xB0, 66, 127},
                                             {0x80, 60, 0},
                                             {0xB0, 66, 0},
                                             {0xB0, 1, 90},
                                             {0xB0, 11, 70},
                                             {0xE0, 0, 96},
                                             {0xB0, 123, 0},
                                             {0xB0, 120, 0}})
        EXPECT_NO_THROW(estado.midi().mensagem(b));
    EXPECT_NO_THROW(estado.sincronizar());
    EXPECT_NO_THROW(estado.definirInstrumento(2, ""));
    // What it did not sound still went through the interpreter's books.
    EXPECT_EQ(estado.midi().contadorEntrada.valor(), 10);
}

// What the engine got after it came up, by function name.
std::vector<Chamada> &enviados() {
    // Static because the lambdas in SetUp capture nothing and so cannot reach a fixture member.
    static std::vector<Chamada> chamadas;
    return chamadas;
}

class MotorQueSobeDepois : public apoio::ComSupervisaoFalsa {
protected:
    void SetUp() override {
        ComSupervisaoFalsa::SetUp();
        // The record outlives each test, so it is emptied here.
        enviados().clear();
        tabela_.se_param = [](int32_t id, float v) { enviados().push_back({"se_param", {double(id), double(v)}}); };
        tabela_.se_afinacao = [](int32_t c, float v) { enviados().push_back({"se_afinacao", {double(c), double(v)}}); };
        tabela_.se_roda = [](int32_t m, float v) { enviados().push_back({"se_roda", {double(m), double(v)}}); };
        tabela_.se_note_on = [](int32_t c, int32_t n, int32_t v) {
            enviados().push_back({"se_note_on", {double(c), double(n), double(v)}});
        };
    }

    std::vector<Chamada> de(const std::string &nome) const {
        std::vector<Chamada> r;
        for (const Chamada &c : enviados())
            if (c.nome == nome) r.push_back(c);
        return r;
    }

    // The order matters: estado refers to the clock and motor to both, so motor has to go first on
    // destruction.
    apoio::RelogioFalso relogio{10'000};
    Estado estado{relogio};
    Motor motor{estado, relogio};
};

TEST_F(MotorQueSobeDepois, RecebeOQueMudouEnquantoEstavaDesligado) {
    estado.set("master.volume", 3);
    estado.set("master.tune", 445);
    estado.set("wheel.cutoff", 1);
    estado.set("wheel.reverb", 0);
    estado.set("wheel.vibrato", 1);
    estado.midi().mensagem({0xE0, 0, 96});   // bend up: 0.5
    estado.midi().mensagem({0xB0, 1, 127});  // wheel all the way
    estado.midi().mensagem({0x90, 60, 100});
    EXPECT_TRUE(enviados().empty());

    ASSERT_TRUE(motor.ligar());
    const Param &volume = params().at("master.volume");
    bool volumeEnviado = false;
    // The last matching call decides, since each one overwrites the flag; the expected value goes
    // through float because the engine function takes a float.
    for (const Chamada &c : de("se_param"))
        if (c.args[0] == volume.motor) volumeEnviado = std::abs(c.args[1] - float(volume.paraMotor(3))) < 1e-6;
    EXPECT_TRUE(volumeEnviado);
    // About 19.56 cents for 445 Hz against 440.
    const double cents = 1200 * std::log2(445.0 / 440);
    const auto afinacoes = de("se_afinacao");
    ASSERT_EQ(afinacoes.size(), 5u);
    // Bytes 0 and 96 make 12288, which is 4096 above the centre of 8192, so the bend is 0.5. Times
    // the range in semitones and 100 it gives cents, and the tuning is added; the last layer gets
    // the tuning alone.
    EXPECT_NEAR(afinacoes[0].args[1], 0.5 * estado.v("piano.bend") * 100 + cents, 1e-3);
    EXPECT_NEAR(afinacoes[4].args[1], cents, 1e-3);
    // The full wheel arrives as 1 under number 5, and no other se_roda call goes out though
    // wheel.cutoff is also on.
    EXPECT_EQ(de("se_roda"), (std::vector<Chamada>{{"se_roda", {5, 1}}}));
    // A note played while it was down is not sounded late.
    EXPECT_TRUE(de("se_note_on").empty());
}

}  // namespace

}  // namespace nucleo
