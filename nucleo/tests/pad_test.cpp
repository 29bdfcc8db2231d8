/*
 * Checks Pad against a recording engine, a fake clock and a library whose loads a test can hold,
 * finish or fail. Settings go in through estado.cfg or Pad's setters; the outcome is read from its
 * getters, the saved preferences and the engine calls in motor. Loading a timbre is asynchronous,
 * so tests run the event loop until the notes appear or wait on the returned task, while releases
 * follow relogio. Tests that begin with soando() start from an empty call record, so their checks
 * see just what came after.
 */
#include "nucleo/motor/pad.h"

#include "apoio.h"
#include "biblioteca_teste.h"
#include "cfg_guardada.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace nucleo;
using apoio::Chamada;
using apoio::MotorFalso;

namespace {

struct PadTeste : ::testing::Test {
    MotorFalso motor;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::PreferenciasMemoria prefs;
    // Two timbres, so that one can replace the other; the zone count of c shows up in the info
    // text after a restore.
    apoio::BibliotecaDeTeste lib{{{"c", "Cordas", 2}, {"d", "Coro", 1}}};
    Estado estado{relogio};
    std::vector<std::pair<std::string, Json>> eventos;
    std::unique_ptr<Pad> pad;

    void SetUp() override {
        Idioma::definir(std::string_view("pt"));  // texts as written, whatever ran before
        estado.definirPreferencias(&prefs);
        estado.definirBiblioteca(&lib.b);
        estado.uso.evento = [this](const std::string &n, const Json &p) { eventos.emplace_back(n, p); };
        estado.porta().ligar();
        estado.cfg.definir("pad", {{"ref", "f:c"}}, false);
        // Built last, when the port is on and the stored map names f:c, so that ligar has a timbre
        // to load.
        pad = std::make_unique<Pad>(estado, lib.b, relogio);
    }
    void TearDown() override {
        // Held loads are finished and the loop is run for a moment so that pending continuations
        // end while the library and the engine exist; pad goes next, before the members it was
        // given.
        for (const char *id : {"c", "d"}) lib.terminar(id);
        apoio::rodarPor(30);
        pad.reset();
    }

    // Switched on with its timbre loaded and the chord sounding.
    void soando() {
        pad->ligar();
        // The notes wait for the load, hence the loop. A failed ASSERT here leaves just this
        // helper, and the calling test goes on.
        ASSERT_TRUE(apoio::rodarAte([&] { return motor.de("se_note_on").size() >= 3; }));
        motor.chamadas.clear();
    }
    std::vector<Chamada> notas(const char *nome) const { return motor.de(nome); }
    // Arguments in recorded form: on(48) is se_note_on with 4, 48 and 96.
    static Chamada on(int n) { return {"se_note_on", {4, double(n), 96}}; }
    static Chamada off(int n) { return {"se_note_off", {4, double(n)}}; }
    std::vector<Chamada> params(int id) const {
        std::vector<Chamada> r;
        for (const Chamada &c : motor.de("se_param"))
            if (c.args[0] == id) r.push_back(c);
        return r;
    }
};

}  // namespace

TEST_F(PadTeste, AcordeDoTomOitavaEVoz) {
    struct Caso {
        Json guardado;
        std::array<int, 3> notas;
    };
    // The root is 48 + tom + 12 x oitava, with 7 and 12 above it, or 7 and 14 for "159". Tom 9 and
    // oitava 1 give 48 + 9 + 12 = 69, so 69, 76, 83. Tom is held to at most 11 and oitava to at
    // least -2, hence 48 + 11 - 24 = 35. "157" is not a known voicing and reads as the default.
    const Caso casos[] = {
        {Json::object(), {48, 55, 60}},
        {{{"tom", 9}, {"oitava", 1}, {"voz", "159"}}, {69, 76, 83}},
        {{{"tom", 11}, {"oitava", -2}, {"voz", "157"}}, {35, 42, 47}},
        {{{"tom", "x"}, {"oitava", true}, {"voz", 159}}, {48, 55, 60}},  // wrong types read as defaults
        {{{"tom", 1e12}, {"oitava", -99}}, {35, 42, 47}},                // saturated, then held to their ranges
        {{{"tom", 4.7}, {"oitava", 0.9}}, {52, 59, 64}},                 // whole numbers
    };
    for (const Caso &c : casos) {
        estado.cfg.definir("pad", c.guardado, false);
        EXPECT_EQ(pad->notas(), c.notas) << c.guardado.dump();
    }
    // A value that is not a map reads like an empty one: the default chord and the default ref.
    apoio::cfgGuardada(estado.cfg, {{"pad", "nem um mapa"}});
    EXPECT_EQ(pad->notas(), (std::array<int, 3>{48, 55, 60}));
    EXPECT_EQ(pad->ref(), "f:gm#0:89");
}

TEST_F(PadTeste, AjustesComLimites) {
    struct Caso {
        Json guardado;
        double fade, volume;
    };
    // Fade is held to 0.3..10 and volume to -40..6; a value of the wrong type gives the default,
    // 2.5 or -6, not a limit.
    const Caso casos[] = {{Json::object(), 2.5, -6},
                          {{{"fade", 0.1}, {"vol", -50}}, 0.3, -40},
                          {{{"fade", 99}, {"vol", 9}}, 10, 6},
                          {{{"fade", "x"}, {"vol", nullptr}}, 2.5, -6}};
    for (const Caso &c : casos) {
        estado.cfg.definir("pad", c.guardado, false);
        EXPECT_EQ(pad->fade(), c.fade) << c.guardado.dump();
        EXPECT_EQ(pad->volume(), c.volume) << c.guardado.dump();
    }
    // Setters round, store and save; values they cannot take change nothing.
    const auto contador = pad->contadorPad.valor();
    // One decimal is kept: 1.26 becomes 1.3 and -3.04 becomes -3.0. Both calls raise the counter
    // by one, which the refused values below do not.
    pad->definirFade(1.26);
    pad->definirVolume(-3.04);
    EXPECT_EQ(estado.cfg.valor("pad")["fade"], 1.3);
    EXPECT_EQ(estado.cfg.valor("pad")["vol"], -3.0);
    EXPECT_EQ(pad->contadorPad.valor(), contador + 2);
    EXPECT_EQ(Json::parse(prefs.dados.at("cfg"))["pad"]["fade"], 1.3);
    // The value passes through a float, so the record holds 1.3f widened, which is not equal to
    // the double 1.3.
    EXPECT_EQ(params(SE_PARAM_PAD_RELEASE).back(), (Chamada{"se_param", {SE_PARAM_PAD_RELEASE, double(1.3f)}}));
    for (double ruim : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        pad->definirFade(ruim);
        pad->definirVolume(ruim);
    }
    pad->definirVoz("157");
    EXPECT_EQ(pad->contadorPad.valor(), contador + 2);
    EXPECT_EQ(pad->fade(), 1.3);
    // Whole numbers out of range are held to the limit, not refused: 14 becomes 11, named B, and
    // -7 becomes -2.
    pad->definirTom(14);
    pad->definirOitava(-7);
    EXPECT_EQ(pad->tom(), 11);
    EXPECT_EQ(pad->nomeTom(), "B");
    EXPECT_EQ(pad->oitava(), -2);
}

TEST_F(PadTeste, LigarTocaETrocaDeTomCruza) {
    pad->ligar();
    // The event goes out within ligar, with no wait for the notes; its values are text, even the
    // tom.
    EXPECT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].first, "pad_ligado");
    EXPECT_EQ(eventos[0].second.at("tom"), "0");
    EXPECT_EQ(eventos[0].second.at("voz"), "158");
    ASSERT_TRUE(apoio::rodarAte([&] { return notas("se_note_on").size() == 3; }));
    EXPECT_EQ(notas("se_note_on"), (std::vector<Chamada>{on(48), on(55), on(60)}));
    EXPECT_EQ(params(SE_PARAM_PAD_ON), (std::vector<Chamada>{{"se_param", {SE_PARAM_PAD_ON, 1}}}));
    EXPECT_EQ(params(SE_PARAM_PAD_RESET).size(), 1u);
    motor.chamadas.clear();
    // C to G: the new notes start at once, the common one goes on, the others end 250 ms later.
    pad->definirTom(7);
    // C is 48, 55, 60 and G is 55, 62, 67, so 55 is neither struck again nor released.
    EXPECT_EQ(notas("se_note_on"), (std::vector<Chamada>{on(62), on(67)}));
    relogio.avancar(249);
    EXPECT_TRUE(notas("se_note_off").empty());
    relogio.avancar(1);
    EXPECT_EQ(notas("se_note_off"), (std::vector<Chamada>{off(48), off(60)}));
    EXPECT_EQ(pad->notasSoando(), (std::vector<int>{55, 62, 67}));
    // To C and back to G before the release: the returning notes are not cut.
    motor.chamadas.clear();
    pad->definirTom(0);
    pad->definirTom(7);
    // Both changes happen at one instant. 62 and 67 left the chord in the first and came back in
    // the second, so when the 250 ms are up just 48 and 60 are outside it.
    relogio.avancar(250);
    EXPECT_EQ(notas("se_note_off"), (std::vector<Chamada>{off(48), off(60)}));
}

TEST_F(PadTeste, DesligarSoltaDepoisDoFadeOuVoltaSemRecomecar) {
    soando();
    pad->desligar();
    EXPECT_EQ(params(SE_PARAM_PAD_ON), (std::vector<Chamada>{{"se_param", {SE_PARAM_PAD_ON, 0}}}));
    // The default fade of 2.5 s plus 100 ms puts the release at 2600 ms.
    relogio.avancar(2599);
    EXPECT_TRUE(notas("se_note_off").empty());
    relogio.avancar(1);
    EXPECT_EQ(notas("se_note_off"), (std::vector<Chamada>{off(48), off(55), off(60)}));

    soando();
    pad->desligar();
    relogio.avancar(1000);
    pad->ligar();  // within the fade: no restart from silence, no release
    EXPECT_TRUE(params(SE_PARAM_PAD_RESET).empty());
    // Far past the 2600 ms at which the release was due, so the return must have cancelled it.
    relogio.avancar(5000);
    EXPECT_TRUE(notas("se_note_off").empty());
    EXPECT_TRUE(pad->ligado());
}

TEST_F(PadTeste, PanicoDesligaEGuarda) {
    soando();
    estado.panico();
    EXPECT_FALSE(pad->ligado());
    EXPECT_FALSE(Json::parse(prefs.dados.at("cfg"))["pad"]["on"].get<bool>());
    EXPECT_TRUE(pad->notasSoando().empty());
    EXPECT_EQ(params(SE_PARAM_PAD_ON), (std::vector<Chamada>{{"se_param", {SE_PARAM_PAD_ON, 0}}}));
    EXPECT_EQ(eventos.back().first, "panico");
    // All notes off keeps it on, saves nothing and strikes the chord again after the engine's panic.
    soando();
    // Read after soando, whose ligar may save too, so that the comparison covers silenciar alone.
    const int gravacoes = prefs.gravacoes["cfg"];
    estado.silenciar();
    EXPECT_TRUE(pad->ligado());
    EXPECT_EQ(prefs.gravacoes["cfg"], gravacoes);
    EXPECT_EQ(motor.de("se_panic").size(), 1u);
    EXPECT_EQ(notas("se_note_on"), (std::vector<Chamada>{on(48), on(55), on(60)}));
}

TEST_F(PadTeste, DepoisDeAbrirFicaDesligadoComOTimbreCarregado) {
    // The map is copied and extended so that ref stays f:c, the timbre the test expects to load.
    Json mapa = estado.cfg.valor("pad");
    mapa["on"] = true;
    estado.cfg.definirMapa("pad", mapa, false);
    apoio::esperar(pad->restaurar());
    EXPECT_FALSE(pad->ligado());
    EXPECT_FALSE(Json::parse(prefs.dados.at("cfg"))["pad"]["on"].get<bool>());
    EXPECT_EQ(pad->timbre.valor(), (SlotInfo{"f:c", "Cordas", "2 ZONAS · 2 KB", false, 0, std::nullopt}));
    EXPECT_TRUE(notas("se_note_on").empty());
    // The instrument reaches the engine although no note is struck.
    EXPECT_EQ(motor.de("se_slot").size(), 1u);
}

// The pad's instance is its own: looping it leaves the slots' one alone.
TEST_F(PadTeste, InstanciaPropriaComLoop) {
    apoio::esperar(estado.definirInstrumento(nucleo::slotSample, "f:c"));
    apoio::esperar(pad->carregarTimbre());
    const auto slot = lib.b.carregado("f:c");
    EXPECT_FALSE(slot->autoLoop);
    EXPECT_EQ(slot->regioes[0].loopMode, "no_loop");
    // f:c was loaded for the sample slot and again for the pad. The slot's call goes to part 1 and
    // the pad's to part 5, and the handles must differ, or a loop set for the pad would change the
    // slot's sound.
    const auto partes = motor.de("se_slot");
    ASSERT_EQ(partes.size(), 2u);
    EXPECT_EQ(partes[0], (Chamada{"se_slot", {1, double(slot->handle)}}));
    EXPECT_EQ(partes[1].args[0], 5);
    EXPECT_NE(partes[1].args[1], slot->handle);
}

TEST_F(PadTeste, CargaSuperadaEFalhaMantemOQueToca) {
    apoio::esperar(pad->carregarTimbre());
    const double primeiro = motor.de("se_slot").back().args[1];
    // A newer load wins even when the older one ends last.
    lib.segurar("c");
    lib.segurar("d");
    // Both loads are held and then finished in reverse: f:d, asked for last, is in place when f:c
    // ends, and the late result is dropped without a se_slot call.
    auto t1 = pad->definirTimbre("f:c");
    auto t2 = pad->definirTimbre("f:d");
    lib.terminar("d");
    apoio::esperar(t2);
    lib.terminar("c");
    apoio::esperar(t1);
    EXPECT_EQ(pad->timbre.valor().nome, "Coro");
    auto partes = motor.de("se_slot");
    ASSERT_EQ(partes.size(), 2u);
    EXPECT_EQ(partes[1].args[0], 5);
    EXPECT_GT(partes[1].args[1], primeiro);
    // A failed load: its message, and the part keeps playing what it had.
    lib.b.esquecer("f:c");
    lib.segurar("c");
    auto t3 = pad->definirTimbre("f:c");
    lib.falhar("c", "arquivo ruim");
    apoio::esperar(t3);
    // The chosen ref stays changed on failure: the info shows f:c with its message while part 5
    // keeps f:d.
    EXPECT_EQ(pad->timbre.valor(), (SlotInfo{"f:c", "Cordas", "", false, 0, "arquivo ruim"}));
    EXPECT_EQ(motor.de("se_slot").size(), 2u);
    // The chosen ref counts as in use even though its load failed.
    EXPECT_TRUE(estado._refsEmUso().count("f:c"));
    // Unknown: the part is left as it is too.
    apoio::esperar(pad->definirTimbre("f:zz"));
    EXPECT_EQ(pad->timbre.valor().nome, "INSTRUMENTO AUSENTE");
    EXPECT_EQ(motor.de("se_slot").size(), 2u);
    apoio::esperar(pad->definirTimbre(""));
    EXPECT_EQ(pad->ref(), "f:zz");
}

// A pad gone while its timbre loads: the load ends without touching it and
// hands its instance back.
TEST_F(PadTeste, DestruidoDuranteACarga) {
    const auto antes = lib.b.ramUsada();
    lib.segurar("c");
    auto carga = pad->carregarTimbre();
    // The pad goes with its load still held; the reset in TearDown then finds an empty pointer,
    // which unique_ptr allows.
    pad.reset();
    lib.terminar("c");
    apoio::esperar(carga);
    EXPECT_EQ(lib.b.ramUsada(), antes);
    EXPECT_TRUE(motor.de("se_slot").empty());
}

TEST_F(PadTeste, SincronizarPoeTudoDeVolta) {
    soando();
    // soando cleared the record, so what follows is sincronizar's own: timbre, settings, and the
    // chord struck again though it was already sounding.
    pad->sincronizar();
    EXPECT_EQ(motor.de("se_slot").size(), 1u);
    EXPECT_EQ(params(SE_PARAM_PAD_VOLUME).size(), 1u);
    EXPECT_EQ(params(SE_PARAM_PAD_POLYPHONY), (std::vector<Chamada>{{"se_param", {SE_PARAM_PAD_POLYPHONY, 128}}}));
    EXPECT_EQ(notas("se_note_on"), (std::vector<Chamada>{on(48), on(55), on(60)}));
    // Engine off: the bookkeeping goes on without engine calls.
    estado.porta().desligar();
    motor.chamadas.clear();
    pad->definirTom(2);
    pad->sincronizar();
    EXPECT_TRUE(motor.chamadas.empty());
    // Tom 2 gives 50, 57, 62. The old chord has left the list without the 250 ms wait, as the
    // clock has not moved.
    EXPECT_EQ(pad->notasSoando(), (std::vector<int>{50, 57, 62}));
}
