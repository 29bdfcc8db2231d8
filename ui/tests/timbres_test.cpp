// Organ registrations and synth sounds: recognising, applying and naming them.
#include <gtest/gtest.h>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "ui/timbres_motor/timbres.h"

namespace {

using nucleo::SlotInfo;

class Timbres : public testing::Test {
protected:
    // Declared before estado, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the clock outlives the state.
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    // The current language is shared beyond this object and the labels compared below depend on
    // it, so each test starts by choosing it.
    Timbres() { nucleo::Idioma::atual() = "pt"; }
};

TEST_F(Timbres, CadaLinhaAplicadaEReconhecidaPeloSeuIndice) {
    for (std::size_t i = 0; i < timbres_motor::registros.size(); ++i) {
        SCOPED_TRACE(timbres_motor::registros[i].nome);
        timbres_motor::aplicarRegistro(estado, timbres_motor::registros[i]);
        // The very index must come back, so two rows that both match the same state would fail
        // here: one state gives only one index.
        EXPECT_EQ(timbres_motor::registroAtual(estado), int(i));
        EXPECT_EQ(timbres_motor::digitosDrawbars(estado), timbres_motor::registros[i].drawbars);
    }
    for (std::size_t i = 0; i < timbres_motor::sonsSynth.size(); ++i) {
        SCOPED_TRACE(timbres_motor::sonsSynth[i].nome);
        // Set to the opposite of the expected outcome on every turn, so the checks below prove
        // that applying the sound turns the oscillators on and layer A off, and not that an
        // earlier turn left them so.
        estado.set("synth.osc", 0);
        estado.set("synth.la.on", 1);
        timbres_motor::aplicarSomSynth(estado, timbres_motor::sonsSynth[i]);
        EXPECT_EQ(timbres_motor::somSynthAtual(estado), int(i));
        EXPECT_TRUE(estado.on("synth.osc"));
        EXPECT_FALSE(estado.on("synth.la.on"));
        EXPECT_TRUE(estado.on("synth.on"));
    }
}

TEST_F(Timbres, OsPadroesSaoPadraoEInit) {
    EXPECT_EQ(timbres_motor::registroAtual(estado), 12);
    EXPECT_EQ(timbres_motor::somSynthAtual(estado), 14);
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "organ"),
              (std::pair<std::string, std::string>{"TONEWHEEL B3", "PADRÃO"}));
    // The nine drawbar digits, 888000004, are shown in groups of two, four and three.
    EXPECT_EQ(timbres_motor::digitosAgrupados(timbres_motor::digitosDrawbars(estado)), "88 8000 004");
}

TEST_F(Timbres, MeioMilesimoCombinaUmMilesimoNao) {
    // The untouched state matches row 12, so moving one value tests the tolerance alone: 0.0005
    // away still matches, 0.001 away does not. The organ value left at 4.001 does not disturb the
    // synth checks that follow.
    estado.set("organ.drive", 4.0005);
    EXPECT_EQ(timbres_motor::registroAtual(estado), 12);
    estado.set("organ.drive", 4.001);
    EXPECT_EQ(timbres_motor::registroAtual(estado), std::nullopt);
    estado.set("synth.res", 4.8005);
    EXPECT_EQ(timbres_motor::somSynthAtual(estado), 14);
    estado.set("synth.res", 4.801);
    EXPECT_EQ(timbres_motor::somSynthAtual(estado), std::nullopt);
}

TEST_F(Timbres, PercussaoSuaveERapidaNaoContamNoReconhecimento) {
    timbres_motor::aplicarRegistro(estado, timbres_motor::registros[1]);  // GOSPEL
    estado.set("organ.percsoft", 1);
    estado.set("organ.percfast", 0);
    EXPECT_EQ(timbres_motor::registroAtual(estado), 1);
    // Unlike the two settings above, the percussion switch does count: turning it on leaves no
    // matching row, and the label falls back to the edited text.
    estado.set("organ.perc", 1);
    EXPECT_EQ(timbres_motor::registroAtual(estado), std::nullopt);
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "organ").second, "REGISTRO EDITADO");
}

TEST_F(Timbres, RegistroEsvaziaOSlotDoOrgaoSoQuandoTemAlgo) {
    estado.set("organ.smp", 1);
    estado.slot(nucleo::slotOrgao) = SlotInfo{"f:hammond", "Hammond", "", false, 0, std::nullopt};
    timbres_motor::aplicarRegistro(estado, timbres_motor::registros[0]);
    EXPECT_EQ(estado.slot(nucleo::slotOrgao).valor(), SlotInfo{});
    EXPECT_FALSE(estado.on("organ.smp"));
    // Read after the first registration has emptied the slot, so only the second call could still
    // change it.
    const auto geracao = estado.geracoes[4];
    timbres_motor::aplicarRegistro(estado, timbres_motor::registros[1]);
    EXPECT_EQ(estado.geracoes[4], geracao);  // nothing to empty: no load asked
}

TEST_F(Timbres, SomDoSynthDeixaACamadaBComoEsta) {
    estado.set("synth.lb.on", 1);
    estado.slot(nucleo::slotSynthB) = SlotInfo{"f:cordas", "Cordas", "", false, 0, std::nullopt};
    timbres_motor::aplicarSomSynth(estado, timbres_motor::sonsSynth[10]);  // SYNTH BASS lists drive
    EXPECT_TRUE(estado.on("synth.lb.on"));
    EXPECT_EQ(estado.v("synth.drive"), 4);
    // Row 10 left drive at 4. Going back to 3 shows that a sound does not inherit settings from
    // the one chosen before it.
    timbres_motor::aplicarSomSynth(estado, timbres_motor::sonsSynth[0]);
    EXPECT_EQ(estado.v("synth.drive"), 3);  // the default again
    EXPECT_EQ(estado.v("synth.lforate"), 4.2);
}

TEST_F(Timbres, TimbreAtualDeCadaCombinacao) {
    struct Caso {
        const char *nome;
        bool osc, a, b;
        bool carregandoA;
        const char *tipo, *linha;
    };
    // With the oscillators on, layer B alone is left out of the label: "só osciladores" has B on
    // and still reads OSC ANALÓGICO. INIT appears because the sound's settings are still the
    // defaults.
    const Caso casos[] = {
        {"só a camada A", false, true, false, false, "SAMPLE", "Piano Elétrico"},
        {"A e B", false, true, true, false, "SAMPLE + B", "Piano Elétrico"},
        {"A carregando", false, true, false, true, "SAMPLE", "carregando Piano Elétrico…"},
        {"osciladores e A", true, true, false, false, "OSC + SAMPLE", "INIT + Piano Elétrico"},
        {"só osciladores", true, false, true, false, "OSC ANALÓGICO", "INIT"},
        {"só B", false, false, true, false, "SAMPLE B", "Cordas"},
        {"nada", false, false, false, false, "osciladores e camadas desligados", "SEM SOM"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        estado.set("synth.osc", c.osc);
        estado.set("synth.la.on", c.a);
        estado.set("synth.lb.on", c.b);
        estado.slot(nucleo::slotSynthA) = SlotInfo{"f:ep", "Piano Elétrico", "", c.carregandoA, 0, std::nullopt};
        estado.slot(nucleo::slotSynthB) = SlotInfo{"f:cordas", "Cordas", "", false, 0, std::nullopt};
        EXPECT_EQ(timbres_motor::timbreAtual(estado, "synth"), (std::pair<std::string, std::string>{c.tipo, c.linha}));
    }
    // A layer switched on over an empty slot plays nothing.
    estado.set("synth.osc", 0);
    estado.set("synth.la.on", 1);
    estado.slot(nucleo::slotSynthA) = SlotInfo{};
    estado.set("synth.lb.on", 0);
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "synth").second, "SEM SOM");
    estado.set("synth.osc", 1);
    // Layer A is still on over its empty slot, yet the label speaks only of the oscillators, whose
    // sound now matches no row.
    estado.set("synth.cutoff", 5000);
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "synth").second, "SYNTH EDITADO");

    estado.set("organ.smp", 1);
    estado.slot(nucleo::slotOrgao) = SlotInfo{"f:hammond", "Hammond", "", true, 0.5, std::nullopt};
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "organ"),
              (std::pair<std::string, std::string>{"SAMPLE · as drawbars ficam sem efeito", "carregando Hammond…"}));

    // The state stays as it was, so the new text shows that labels follow the language at the time
    // of the call.
    nucleo::Idioma::atual() = "en";
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "organ"),
              (std::pair<std::string, std::string>{"SAMPLE · the drawbars have no effect", "loading Hammond…"}));
    estado.set("synth.osc", 0);
    estado.set("synth.la.on", 0);
    EXPECT_EQ(timbres_motor::timbreAtual(estado, "synth"),
              (std::pair<std::string, std::string>{"oscillators and layers off", "NO SOUND"}));
    // Put back because the setting outlives this test. A failed EXPECT does not end the test, so
    // this line is still reached.
    nucleo::Idioma::atual() = "pt";
}

}  // namespace
