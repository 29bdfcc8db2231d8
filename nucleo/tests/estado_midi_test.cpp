/*
 * Feeds MIDI to the interpreter inside an Estado and checks what comes out: calls recorded by a
 * fake engine, parameter values, monitor lines or requested program commands. Input enters as raw
 * bytes through mensagem() or through direct calls such as noteOn(), controle() and pitchBend();
 * parameters and configuration then decide which layers get it and in what form. The engine port
 * must be switched on with porta().ligar() before notes reach the engine. Channels count from 0 in
 * messages and direct calls, but from 1 in parameters, the controller map and the monitor.
 */
#include "motor_falso.h"
#include "nucleo/estado/estado.h"
#include "relogio_falso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace nucleo {

namespace {

using apoio::Chamada;
using apoio::MotorFalso;
using Bytes = std::vector<std::uint8_t>;

// The program operations a test sees MIDI ask for.
struct ComandosGravados final : ComandosDePrograma {
    void carregarProgramaMidi(int numero) override { programas.push_back(numero); }
    void passo(int delta) override { passos += delta; }
    void chamarSetup(int indice) override { setups.push_back(indice); }
    std::vector<int> programas, setups;
    // The sum of the deltas, not a count: a step forward and a step back would cancel out.
    int passos = 0;
};

struct EstadoMidi : ::testing::Test {
    EstadoMidi() { estado.porta().ligar(); }
    // Keeps the note calls alone, so pedal, tuning and controller calls do not disturb a
    // comparison.
    std::vector<Chamada> notas() const {
        std::vector<Chamada> r;
        for (const auto &c : motor.chamadas)
            if (c.nome == "se_note_on" || c.nome == "se_note_off") r.push_back(c);
        return r;
    }
    apoio::RelogioFalso relogio{10'000};
    MotorFalso motor;
    // Built on relogio, which must therefore stay declared before it; midi in turn refers into
    // this object.
    Estado estado{relogio};
    InterpreteMidi &midi = estado.midi();
};

// Layers go by number: 0 is the piano, 1 the organ, 2 the synth, and in later tests 3 is the
// sample and 4 the pad.
Chamada on(int camada, int nota, int vel) { return {"se_note_on", {double(camada), double(nota), double(vel)}}; }
// A note off carries no velocity: the release velocity in a message, such as the 10 in the first
// case below, is dropped.
Chamada off(int camada, int nota) { return {"se_note_off", {double(camada), double(nota)}}; }

TEST_F(EstadoMidi, MensagensCruasEntramNotasDoMotorSaem) {
    // One case: parameters and configuration set beforehand, raw messages fed in order, and the
    // exact note calls expected, in sequence.
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, double>> params;
        std::vector<std::pair<const char *, Json>> cfg;
        std::vector<Bytes> entrada;
        std::vector<Chamada> esperado;
    };
    // Some expected values, worked out. Calibration fits a line from 16 at velSuave to 127 at
    // velForte: 65 lies halfway between 30 and 100, giving 71.5, rounded to 72. The first zone
    // ends at key 47, so 48 already goes to the piano. Status 0x94 is channel 5, the organ's.
    // Transposing by 2 and down an octave turns 60 into 50, and the synth's own octave brings it
    // to 62. Three octaves up turn 100 into 136, past 127, so the organ stays silent.
    const std::vector<Caso> casos = {
        {"piano alone, NORMAL curve", {}, {}, {{0x90, 60, 64}, {0x80, 60, 10}}, {on(0, 60, 64), off(0, 60)}},
        {"velocity 0 releases", {}, {}, {{0x90, 60, 100}, {0x90, 60, 0}}, {on(0, 60, 100), off(0, 60)}},
        {"LEVE curve", {}, {{"curvaVel", 0}}, {{0x90, 60, 64}}, {on(0, 60, 79)}},
        {"fixed velocity, low", {}, {{"curvaVel", 3}, {"velFixa", 0}}, {{0x90, 60, 64}}, {on(0, 60, 1)}},
        {"fixed velocity, high", {}, {{"curvaVel", 3}, {"velFixa", 200}}, {{0x90, 60, 64}}, {on(0, 60, 127)}},
        {"calibrated soft", {}, {{"velSuave", 30}, {"velForte", 100}}, {{0x90, 60, 30}}, {on(0, 60, 16)}},
        {"calibrated middle", {}, {{"velSuave", 30}, {"velForte", 100}}, {{0x90, 60, 65}}, {on(0, 60, 72)}},
        {"calibrated hard", {}, {{"velSuave", 30}, {"velForte", 100}}, {{0x90, 60, 110}}, {on(0, 60, 127)}},
        {"layers in one zone play together",
         {{"organ.on", 1}, {"synth.on", 1}},
         {},
         {{0x90, 60, 64}, {0x80, 60, 0}},
         {on(0, 60, 64), on(1, 60, 64), on(2, 60, 64), off(0, 60), off(1, 60), off(2, 60)}},
        {"zones split the keyboard",
         {{"organ.on", 1}, {"piano.zlo", 0}, {"organ.zmid", 0}, {"organ.zhi", 0}},
         {},
         {{0x90, 40, 64}, {0x90, 47, 64}, {0x90, 48, 64}, {0x90, 72, 64}},
         {on(1, 40, 64), on(1, 47, 64), on(0, 48, 64), on(0, 72, 64)}},
        {"layer channels",
         {{"organ.on", 1}, {"organ.ch", 5}},
         {},
         {{0x93, 60, 64}, {0x94, 61, 64}},
         {on(0, 60, 64), on(0, 61, 64), on(1, 61, 64)}},
        {"octave and transposition",
         {{"master.transpose", 2}, {"master.octave", -1}, {"synth.on", 1}, {"synth.oct", 1}},
         {},
         {{0x90, 60, 64}},
         {on(0, 50, 64), on(2, 62, 64)}},
        {"a note pushed out of range skips that layer only",
         {{"organ.on", 1}, {"organ.oct", 3}},
         {},
         {{0x90, 100, 64}, {0x80, 100, 0}},
         {on(0, 100, 64), off(0, 100)}},
        {"struck twice, one release stops both",
         {},
         {},
         {{0x90, 60, 50}, {0x90, 60, 90}, {0x80, 60, 0}},
         {on(0, 60, 50), on(0, 60, 90), off(0, 60), off(0, 60)}},
        {"same note on two channels is two keys",
         {},
         {},
         {{0x90, 60, 64}, {0x91, 60, 64}, {0x80, 60, 0}},
         {on(0, 60, 64), on(0, 60, 64), off(0, 60)}},
        {"malformed and short messages",
         {},
         {},
         {{0x90, 60}, {0x90, 0x80, 64}, {0x90, 60, 0xFF}, {0x80, 200, 0}, {0x3C, 64}, {}, {0xFE}},
         {}},
    };
    for (const auto &c : casos) {
        // A new engine and state for each case, so that no held key or changed setting leaks into
        // the next. The engine is not handed to the Estado: the calls land in this newest one
        // although the fixture has its own.
        MotorFalso m;
        Estado e;
        e.porta().ligar();
        for (const auto &[k, v] : c.params) e.set(k, v);
        for (const auto &[k, v] : c.cfg) e.cfg.definir(k, v, false);
        for (const auto &b : c.entrada) e.midi().mensagem(b);
        std::vector<Chamada> feitas;
        for (const auto &ch : m.chamadas)
            if (ch.nome == "se_note_on" || ch.nome == "se_note_off") feitas.push_back(ch);
        EXPECT_EQ(feitas, c.esperado) << c.nome;
    }
}

// The interpreter routes from its own copy of the parameters and the velocity
// configuration: whatever changes one of them between two notes, the second
// note is routed by the new value.
TEST_F(EstadoMidi, UmaNotaDepoisDeUmaMudancaSegueOValorNovo) {
    struct Caso {
        const char *nome;
        // antes prepares the state under which the first note is played; mudanca is applied
        // between the two notes.
        std::function<void(Estado &)> antes, mudanca;
        std::vector<Chamada> esperado;  // of the note after the change
    };
    // Both helpers capture by value because the functions they return run long after the helper's
    // arguments are gone.
    const auto param = [](const char *k, double v) { return [=](Estado &e) { e.set(k, v); }; };
    const auto cfg = [](std::vector<std::pair<const char *, int>> chaves) {
        return [=](Estado &e) {
            for (const auto &[k, v] : chaves) e.cfg.definirInt(k, v, false);
        };
    };
    const auto nada = [](Estado &) {};
    // The note is always 60 at velocity 64 on channel 1. With the split at 61 it falls into the
    // low zone, where the piano is off, hence silence; with the piano on channel 2 it is not heard
    // either. Moving velSuave to 64 makes this touch the softest one, 16, and moving velForte to
    // 40 puts it above the hardest, 127.
    const std::vector<Caso> casos = {
        {"split point", param("piano.zlo", 0), param("split.1", 61), {}},
        {"split point learnt from a key",
         param("piano.zlo", 0),
         [](Estado &e) {
             e.midi().aprendendoSplit = 1;
             e.midi().noteOn(0, 61, 100);
         },
         {}},
        {"layer switched on", nada, param("organ.on", 1), {on(0, 60, 64), on(1, 60, 64), off(0, 60), off(1, 60)}},
        {"zone switched off", nada, param("piano.zmid", 0), {}},
        {"layer channel", nada, param("piano.ch", 2), {}},
        {"transposition", nada, param("master.transpose", 2), {on(0, 62, 64), off(0, 62)}},
        {"octave", nada, param("master.octave", 1), {on(0, 72, 64), off(0, 72)}},
        {"layer octave", nada, param("piano.oct", -1), {on(0, 48, 64), off(0, 48)}},
        {"a parameter back to its default",
         param("master.transpose", 5),
         [](Estado &e) { e.restaurar("master.transpose"); },
         {on(0, 60, 64), off(0, 60)}},
        {"velocity curve", nada, cfg({{"curvaVel", 3}}), {on(0, 60, 100), off(0, 60)}},
        {"fixed velocity", cfg({{"curvaVel", 3}}), cfg({{"velFixa", 20}}), {on(0, 60, 20), off(0, 60)}},
        {"calibration's soft touch",
         cfg({{"velSuave", 30}, {"velForte", 100}}),
         cfg({{"velSuave", 64}}),
         {on(0, 60, 16), off(0, 60)}},
        {"calibration's hard touch",
         cfg({{"velSuave", 30}, {"velForte", 100}}),
         cfg({{"velForte", 40}}),
         {on(0, 60, 127), off(0, 60)}},
        {"calibration cleared",
         cfg({{"velSuave", 30}, {"velForte", 100}}),
         [](Estado &e) { e.midi().zerarCalibracao(); },
         {on(0, 60, 64), off(0, 60)}},
        {"stored configuration restored",
         nada,
         [](Estado &e) {
             e.cfg.restaurar(Json{{"curvaVel", 3}, {"velFixa", 50}});
         },
         {on(0, 60, 50), off(0, 60)}},
    };
    const Bytes nota{0x90, 60, 64}, solta{0x80, 60, 0};
    for (const auto &c : casos) {
        MotorFalso m;
        Estado e;
        e.porta().ligar();
        c.antes(e);
        // This first note is needed: it makes the interpreter work with the old values, so a copy
        // that was not refreshed would show in the second.
        e.midi().mensagem(nota);
        e.midi().mensagem(solta);
        c.mudanca(e);
        // Cleared after the change, not before it, so that engine calls made by the change or by
        // the first note are not compared.
        m.chamadas.clear();
        e.midi().mensagem(nota);
        e.midi().mensagem(solta);
        std::vector<Chamada> feitas;
        for (const auto &ch : m.chamadas)
            if (ch.nome == "se_note_on" || ch.nome == "se_note_off") feitas.push_back(ch);
        EXPECT_EQ(feitas, c.esperado) << c.nome;
    }
}

TEST_F(EstadoMidi, TeclasPresasContadoresEOMonitor) {
    midi.mensagem({0x92, 61, 100});
    // presas holds the velocity of a key while it is down and 0 once it is up. Status 0x92 is
    // channel index 2, which the monitor shows as 3.
    EXPECT_EQ(midi.presas[61], 100);
    EXPECT_EQ(midi.contadorPresas.valor(), 1);
    EXPECT_EQ(midi.contadorSaida.valor(), 1);
    EXPECT_EQ(midi.linhasMonitor.back(), "NOTE ON  C#4  vel 100  ch 3");
    midi.mensagem({0x82, 61, 0});
    EXPECT_EQ(midi.presas[61], 0);
    // Counts changes to the held keys rather than the keys held: one press and one release make 2.
    EXPECT_EQ(midi.contadorPresas.valor(), 2);
    midi.mensagem({0x90, 60});  // too short: counted, nothing else
    midi.mensagem({0xF8});      // real time: not counted
    midi.mensagem({0xFE});
    // The note on, the note off and the truncated message make three. Neither the release nor the
    // truncated message adds a monitor line.
    EXPECT_EQ(midi.contadorEntrada.valor(), 3);
    EXPECT_EQ(midi.linhasMonitor.size(), 1u);

    // Engine off: bookkeeping as usual, no engine call.
    estado.porta().desligar();
    motor.chamadas.clear();
    midi.noteOn(0, 64, 90);
    EXPECT_EQ(midi.presas[64], 90);
    EXPECT_TRUE(motor.chamadas.empty());
    // What it would have sounded is kept: released with the engine on, exactly that stops.
    estado.porta().ligar();
    midi.noteOff(0, 64);
    EXPECT_EQ(motor.chamadas, std::vector<Chamada>{off(0, 64)});
    estado.porta().desligar();
    // Callers other than MIDI cannot reach past the tables.
    midi.noteOn(0, 128, 90);
    midi.noteOff(16, 60);
    midi.noteOn(-1, 60, 90);

    // The monitor keeps sixty lines. Seventy more push out the older ones and values 0 to 9, so
    // the first line left shows 10.
    for (int i = 0; i < 70; ++i) midi.controle(0, 20, i);
    EXPECT_EQ(midi.linhasMonitor.size(), 60u);
    EXPECT_EQ(midi.linhasMonitor.front(), "CC  20 =  10  ch 1");
    EXPECT_EQ(midi.linhasMonitor.back(), "CC  20 =  69  ch 1");
}

TEST_F(EstadoMidi, UmaDivisaoAprendidaDeUmaNotaNaoSoa) {
    // Arms the second split: the next note sets it and is swallowed, with no sound and no held
    // key, and the learning switches itself off.
    midi.aprendendoSplit = 2;
    midi.noteOn(0, 80, 100);
    EXPECT_EQ(estado.v("split.2"), 80);
    EXPECT_EQ(midi.aprendendoSplit.valor(), 0);
    EXPECT_EQ(midi.presas[80], 0);
    EXPECT_TRUE(notas().empty());
    // A split is the first key of the zone above it: 47 is still in zone 0 and 48 in zone 1, while
    // the learnt 80 opens zone 2.
    EXPECT_EQ(estado.zona(47), 0);
    EXPECT_EQ(estado.zona(48), 1);
    EXPECT_EQ(estado.zona(80), 2);
}

TEST_F(EstadoMidi, ACalibracaoGuardaMedianasClarasERecusaAsProximasDemais) {
    struct Caso {
        std::vector<int> leves, fortes;
        bool guarda;
        const char *msg;
    };
    // The median of six is the fourth value in order, not an average: the soft touches sort to 35,
    // 38, 40, 42, 44, 50 and give 42, the hard ones give 60. A difference of 18 or 19 is refused,
    // and 20 is enough.
    const Caso casos[] = {
        {{35, 40, 38, 44, 50, 42},
         {60, 59, 70, 58, 61, 57},
         false,
         "Não calibrou: o toque leve (42) e o forte (60) ficaram perto demais. Tente de novo com mais diferença."},
        {{40, 40, 40, 40, 40, 40},
         {59, 59, 59, 59, 59, 59},
         false,
         "Não calibrou: o toque leve (40) e o forte (59) ficaram perto demais. Tente de novo com mais diferença."},
        {{40, 40, 40, 40, 40, 40},
         {60, 60, 60, 60, 60, 60},
         true,
         "Calibrado: o seu toque leve manda 40 e o forte 60."},
    };
    for (const auto &c : casos) {
        Estado e;
        e.midi().iniciarCalibracao();
        EXPECT_EQ(e.midi().msgCalibracao.valor(), "Toque 6 notas o mais LEVE que você costuma tocar…");
        // The key does not matter, only the velocity; repeated strikes without a release count as
        // well. The sixth one moves on to step 2.
        for (int v : c.leves) e.midi().noteOn(0, 60, v);
        EXPECT_EQ(e.midi().passoCalibracao.valor(), 2);
        EXPECT_EQ(e.midi().msgCalibracao.valor(), "Agora toque 6 notas o mais FORTE que você costuma tocar…");
        e.midi().noteOn(0, 60, c.fortes[0]);
        EXPECT_EQ(e.midi().msgCalibracao.valor(), "FORTE: 1 de 6 (veio " + std::to_string(c.fortes[0]) + ")");
        // Starts at 1 because the first hard note was already played to check the progress
        // message.
        for (std::size_t i = 1; i < 6; ++i) e.midi().noteOn(0, 60, c.fortes[i]);
        EXPECT_EQ(e.midi().passoCalibracao.valor(), 0);
        EXPECT_EQ(e.midi().msgCalibracao.valor(), c.msg);
        EXPECT_EQ(e.midi().calibrado(), c.guarda);
    }
    // Puts a finished calibration in place, to show that starting a new one and giving up after
    // one note leaves the old one valid.
    estado.cfg.definir("velSuave", 30, false);
    estado.cfg.definir("velForte", 100, false);
    midi.iniciarCalibracao();
    midi.noteOn(0, 60, 20);
    EXPECT_EQ(midi.msgCalibracao.valor(), "LEVE: 1 de 6 (veio 20)");
    midi.cancelarCalibracao();
    EXPECT_TRUE(midi.calibrado());
    midi.zerarCalibracao();
    EXPECT_FALSE(midi.calibrado());
    EXPECT_EQ(midi.msgCalibracao.valor(), "");
}

TEST_F(EstadoMidi, SustainMeioPedalEInversao) {
    struct Caso {
        bool meio, invertido;
        int valor, nivel;
    };
    // Inversion comes first, then the choice between on and off: 40 inverted is 87, sent as it is
    // with half pedal and as 127 without; 100 inverted is 27, which becomes 0. Without inversion
    // 64 already counts as down.
    const Caso casos[] = {{false, false, 40, 0}, {false, false, 64, 127}, {true, false, 40, 40},
                          {true, true, 40, 87},  {false, true, 40, 127},  {false, true, 100, 0}};
    for (const auto &c : casos) {
        MotorFalso m;
        Estado e;
        e.porta().ligar();
        e.cfg.definir("meioPedal", c.meio, false);
        e.cfg.definir("pedalInvertido", c.invertido, false);
        e.midi().mensagem({0xB0, 64, std::uint8_t(c.valor)});
        // Goes through float on purpose: the comparison is exact, and 40/127 kept as a double
        // would differ from the level that reached the engine.
        const float nivel = float(c.nivel / 127.0);
        std::vector<Chamada> esperado;
        for (int l = 0; l < 4; ++l) esperado.push_back({"se_pedal_nivel", {double(l), double(nivel)}});
        // Controller 64 goes on to layers 0 and 3 alone, after the four pedal levels. The last
        // argument is the previous value, 0 for a first message.
        esperado.push_back({"se_cc", {0, 64, double(c.nivel), 0}});
        esperado.push_back({"se_cc", {3, 64, double(c.nivel), 0}});
        EXPECT_EQ(m.chamadas, esperado) << c.meio << c.invertido << " " << c.valor;
        e.midi().mensagem({0xB0, 64, std::uint8_t(c.valor)});  // the level just sent is now the previous one
        EXPECT_EQ(m.chamadas.back(), (Chamada{"se_cc", {3, 64, double(c.nivel), double(c.nivel)}}));
        EXPECT_FALSE(e.midi().ultimoCC.valor()) << "pedals are not shown as the last controller";
    }
}

TEST_F(EstadoMidi, OSostenutoSeguraSoAsTeclasPresasQuandoDesceu) {
    midi.noteOn(0, 60, 100);
    // The pedal goes down while 60 is held and before 64 is struck, so it catches 60 alone.
    midi.controle(0, 66, 127);
    midi.noteOn(0, 64, 100);
    midi.noteOff(0, 60);
    midi.noteOff(0, 64);
    EXPECT_EQ(midi.presasNoSostenuto(), 1);
    // Key 64 stops as soon as it is released; the note off for 60 is held back until the pedal
    // rises, which is why it comes second below.
    EXPECT_EQ(motor.de("se_note_off"), std::vector<Chamada>{off(0, 64)});
    midi.controle(0, 66, 0);
    EXPECT_EQ(motor.de("se_note_off"), (std::vector<Chamada>{off(0, 64), off(0, 60)}));
    EXPECT_EQ(midi.presasNoSostenuto(), 0);
}

TEST_F(EstadoMidi, PedalSuaveRodaDeModulacaoVolumeEControladoresParaAsCamadas) {
    estado.set("sample.on", 1);
    // Puts the sample on channel 2, so that messages on channel 1 and on channel 2 can be told
    // apart below.
    estado.set("sample.ch", 2);
    midi.controle(0, 67, 100);
    EXPECT_TRUE(estado.on("piano.soft"));
    // The soft pedal came on channel 1, yet it also reaches the sample, which listens on channel
    // 2.
    EXPECT_TRUE(estado.on("sample.soft"));
    motor.chamadas.clear();
    midi.controle(0, 1, 127);
    EXPECT_EQ(midi.rodaAtual, 1.0);
    EXPECT_EQ(motor.de("se_roda"), (std::vector<Chamada>{Chamada{"se_roda", {3, 1}}}));
    // Layers 0, 2, 3 that listen on the channel get it, with the previous value.
    EXPECT_EQ(motor.de("se_cc"), (std::vector<Chamada>{{"se_cc", {0, 1, 127, 0}}, {"se_cc", {2, 1, 127, 0}}}));
    // The previous value passed on is 127, although that came on channel 1: it is remembered per
    // controller, not per channel.
    midi.controle(1, 1, 10);
    EXPECT_EQ(motor.de("se_cc").back(), (Chamada{"se_cc", {3, 1, 10, 127}}));

    midi.controle(1, 7, 127);  // "canal": the layers on channel 2 only
    EXPECT_EQ(estado.v("sample.level"), 10);
    EXPECT_EQ(estado.v("piano.level"), 8.2);
    estado.cfg.definir("cc7", "master", false);
    midi.controle(0, 7, 0);
    // The lowest position of controller 7 leaves the master volume at a quarter of its range, not
    // at zero.
    EXPECT_NEAR(estado.norm("master.volume"), 0.25, 1e-9);
    // Holds the controller, the channel counted from 1 and the value, in that order.
    EXPECT_EQ(midi.ultimoCC.valor(), (InterpreteMidi::UltimoCC{7, 1, 0}));

    motor.chamadas.clear();
    midi.controle(0, 121, 0);
    EXPECT_TRUE(motor.de("se_cc").empty()) << "120..127 never reach the layers";
}

TEST_F(EstadoMidi, OPitchBendSegueAFaixaDeCadaCamada) {
    estado.set("synth.bend", 2);
    motor.chamadas.clear();
    // The low seven bits come first: 127 + 127 * 128 = 16383, which lies 8191 steps above the
    // centre of 8192. Full bend upwards therefore stays just short of 1.
    midi.mensagem({0xE0, 0x7F, 0x7F});
    const auto afinacoes = motor.de("se_afinacao");
    ASSERT_EQ(afinacoes.size(), 5u);
    const double bend = 8191.0 / 8192;
    EXPECT_NEAR(afinacoes[0].args[1], 0, 1e-3);  // piano: range 0
    // Tuning is given in cents: a range of 2 semitones is 200, scaled by the bend.
    EXPECT_NEAR(afinacoes[2].args[1], bend * 200, 1e-3);
    EXPECT_NEAR(afinacoes[4].args[1], 0, 1e-3);  // pad: tuning only
    // Downwards there are 8192 steps, so the lowest value is exactly -1.
    midi.pitchBend(0);
    EXPECT_EQ(midi.bendAtual, -1);
    midi.pitchBend(8192);
    EXPECT_EQ(midi.bendAtual, 0);
}

TEST_F(EstadoMidi, AprenderEDepoisMoverOControlador) {
    // Returns the target now waiting for a controller, or nothing if the call disarmed it.
    EXPECT_EQ(midi.aprender("synth.cutoff"), "synth.cutoff");
    midi.controle(2, 64, 127);  // pedals are never learned
    midi.controle(2, 120, 0);   // nor the channel-mode messages
    midi.controle(2, 1, 5);
    EXPECT_EQ(midi.alvoAprendendo.valor(), std::nullopt);
    EXPECT_EQ(midi.mapa(), Json::parse(R"([{"alvo":"synth.cutoff","cc":1,"ch":3,"chA":3}])"));
    // Learning changes the configuration once; the pedal and the channel-mode message that were
    // passed over left no trace.
    EXPECT_EQ(estado.contadorCfg.valor(), 1);

    // Mapped: the modulation wheel loses its own meaning.
    midi.controle(2, 1, 127);
    // The controller's travel covers the parameter's whole range: 127 gives 18000 and 0, further
    // down, gives 20.
    EXPECT_EQ(estado.v("synth.cutoff"), 18000);
    EXPECT_EQ(midi.rodaAtual, 0);
    midi.controle(3, 1, 0);  // other channel
    EXPECT_EQ(estado.v("synth.cutoff"), 18000);
    // Channel 0 in the map means any channel, so the message on channel 4 that was just ignored
    // now takes effect.
    midi.canalDoMapa("synth.cutoff", 0);
    midi.controle(3, 1, 0);
    EXPECT_EQ(estado.v("synth.cutoff"), 20);

    midi.esquecerAlvo("synth.cutoff");
    midi.controle(3, 1, 127);
    // Once the target is forgotten, controller 1 acts as the modulation wheel again.
    EXPECT_EQ(midi.rodaAtual, 1);
    EXPECT_FALSE(midi.mapaDe("synth.cutoff"));

    // The same target twice disarms.
    midi.aprender("piano.lid");
    EXPECT_EQ(midi.aprender("piano.lid"), std::nullopt);
}

TEST_F(EstadoMidi, RetomadaSuaveEBotoes) {
    estado.cfg.definir("pickup", true, false);
    estado.cfg.definir("mapa", Json::parse(R"([{"alvo":"synth.res","cc":20,"ch":0},{"alvo":"fx1.on","cc":21,"ch":0}])"),
                       false);
    estado.setNorm("synth.res", 0.5);
    // Turns a position from 0 to 1 into a controller value, so 0.1 is sent as 13. The rounding is
    // at most half a step, about 0.004, which the tolerance of 0.01 covers.
    const auto cc = [&](double x) { midi.controle(0, 20, int(std::lround(x * 127))); };
    cc(0.1);
    // Both positions lie below 0.5 and more than 0.04 away from it, so the parameter is neither
    // crossed nor met.
    cc(0.3);
    EXPECT_NEAR(estado.norm("synth.res"), 0.5, 1e-9) << "far away: ignored";
    cc(0.8);
    EXPECT_NEAR(estado.norm("synth.res"), 0.8, 0.01) << "crossed the position: taken over";
    cc(0.2);
    EXPECT_NEAR(estado.norm("synth.res"), 0.2, 0.01) << "owned by the controller now";
    // A change from elsewhere takes the parameter away from the controller, which has to meet it
    // again.
    estado.setNorm("synth.res", 0.5);
    // Moving from 0.2 to 0.47 does not cross 0.5; being close to it is what counts here.
    cc(0.47);
    EXPECT_NEAR(estado.norm("synth.res"), 0.47, 0.01) << "within 0.04: taken over";

    // An on/off target follows the value straight away, even with pickup switched on: 70 turns it
    // on and 10 turns it off.
    midi.controle(0, 21, 70);
    EXPECT_TRUE(estado.on("fx1.on"));
    midi.controle(0, 21, 10);
    EXPECT_FALSE(estado.on("fx1.on"));
}

TEST_F(EstadoMidi, UmaAcaoDisparaUmaVezPorToque) {
    ComandosGravados comandos;
    midi.definirComandos(&comandos);
    estado.cfg.definir(
        "mapa",
        Json::parse(
            R"([{"alvo":"acao:proximo","cc":30,"ch":0},{"alvo":"acao:setup10","cc":31,"ch":0},{"alvo":"acao:setupx","cc":32,"ch":0}])"),
        false);
    // The second 127 comes without a return to 0 and is ignored; the 0 makes the action ready
    // again. Four messages therefore give two steps.
    for (int v : {127, 127, 0, 127}) midi.controle(0, 30, v);
    EXPECT_EQ(comandos.passos, 2);
    midi.controle(0, 31, 127);
    midi.controle(0, 32, 127);
    // The name counts from 1 and the index from 0, so setup10 calls 9. The target setupx has no
    // number and calls nothing.
    EXPECT_EQ(comandos.setups, std::vector<int>{9});
    EXPECT_EQ(InterpreteMidi::acoes().size(), 13u);
    EXPECT_EQ(InterpreteMidi::acoes()[9], (std::pair<std::string, std::string>{"acao:setup10", "CHAMAR SETUP 10"}));
}

TEST_F(EstadoMidi, TrocaDeProgramaComSelecaoDeBanco) {
    ComandosGravados comandos;
    midi.definirComandos(&comandos);
    const std::vector<int> &programas = comandos.programas;
    midi.mensagem({0xB0, 0, 1});
    midi.mensagem({0xB0, 32, 2});
    midi.mensagem({0xC0, 4});
    // The bank reaches the layers as controllers; the program number picks the program.
    EXPECT_EQ(motor.de("se_cc"), (std::vector<Chamada>{{"se_cc", {0, 0, 1, 0}},
                                                       {"se_cc", {2, 0, 1, 0}},
                                                       {"se_cc", {3, 0, 1, 0}},
                                                       {"se_cc", {0, 32, 2, 0}},
                                                       {"se_cc", {2, 32, 2, 0}},
                                                       {"se_cc", {3, 32, 2, 0}}}));
    EXPECT_EQ(programas, std::vector<int>{4});
    // The monitor counts programs from 1, while the command receives the raw number, 4.
    EXPECT_EQ(midi.linhasMonitor.back(), "PROGRAM 5  ch 1");

    // Within 300 ms of our own MIDI-out: the keyboard's echo, ignored.
    midi.ultimaSaidaMidi = relogio.cronometroUs() - 250'000;
    midi.mensagem({0xC0, 6});
    midi.ultimaSaidaMidi = relogio.cronometroUs() - 300'000;
    midi.mensagem({0xC0, 7});
    EXPECT_EQ(programas, (std::vector<int>{4, 7}));
    estado.cfg.definir("programChange", false, false);
    midi.mensagem({0xC0, 8});
    EXPECT_EQ(programas.size(), 2u);
}

TEST_F(EstadoMidi, RelogioA120BpmDa120) {
    const std::int64_t inicio = relogio.agoraMs();
    // Each time is worked out from the start rather than from the tick before, so rounding does
    // not add up: a tick lasts 20.833 ms, and the first ones fall at 21, 42 and 63 ms.
    const auto tick = [&](int i) {  // tick i at 24 a beat, to the ms
        relogio.avancar(inicio + std::llround(i * 60'000.0 / (120 * 24)) - relogio.agoraMs());
        midi.mensagem({0xF8});
    };
    for (int i = 0; i < 24; ++i) tick(i);
    // 25 ticks enclose 24 intervals, one whole beat; with the 24 sent so far the tempo keeps its
    // default of 124.
    EXPECT_EQ(estado.v("master.tempo"), 124) << "not before 25 ticks";
    for (int i = 24; i < 96; ++i) tick(i);
    EXPECT_NEAR(estado.v("master.tempo"), 120, 0.5);
    EXPECT_TRUE(midi.relogioAtivo());
    // A tempo that follows the clock is not a change made by the user, so it leaves nothing
    // waiting to be saved.
    EXPECT_FALSE(estado.salvamentoPendente());
    // One second without ticks is enough for the clock to count as stopped.
    relogio.avancar(1000);
    EXPECT_FALSE(midi.relogioAtivo());

    // Ticks that all carry one time tell no tempo (and never divide by zero).
    Estado e{relogio};
    // Sixty is well past the 25 needed, so a shortage of ticks is not what keeps the tempo at its
    // default.
    for (int i = 0; i < 60; ++i) e.midi().tickRelogio();
    EXPECT_EQ(e.v("master.tempo"), 124);
}

TEST_F(EstadoMidi, OPanicoSilenciaTudo) {
    midi.noteOn(0, 60, 100);
    midi.controle(0, 64, 127);
    midi.pitchBend(16383);
    // Drops the calls made by the note, the pedal and the bend, so that what follows is the
    // panic's own work.
    motor.chamadas.clear();
    midi.mensagem({0xB0, 123, 0});
    EXPECT_EQ(midi.presas[60], 0);
    EXPECT_EQ(midi.bendAtual, 0);
    EXPECT_EQ(motor.de("se_panic"), (std::vector<Chamada>{Chamada{"se_panic", {1}}}));
    // The pedal is released on four layers, while the tuning is sent again to five, since the bend
    // goes back to the centre.
    EXPECT_EQ(motor.de("se_pedal").size(), 4u);
    EXPECT_EQ(motor.de("se_afinacao").size(), 5u);
    midi.noteOff(0, 60);
    EXPECT_TRUE(motor.de("se_note_off").empty()) << "a key released after panic sends nothing";
    // The last argument is the previous level: it would be 127 if the panic had not reset the
    // remembered pedal, and the engine would be told of no change.
    midi.controle(0, 64, 127);
    EXPECT_EQ(motor.de("se_cc").front(), (Chamada{"se_cc", {0, 64, 127, 0}})) << "the sustain was let up";
}

}  // namespace

}  // namespace nucleo
