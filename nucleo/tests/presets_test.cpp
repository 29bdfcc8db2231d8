/*
 * Tests the stored form of a program and the helpers around it: the factory list, the JSON round
 * trip, the reading of damaged or old records, the MIDI bytes sent and the position labels.
 * Preset::fromJson throws when a required field is unusable, while a bad optional field takes its
 * default and clears the caller's flag. The programs read or built are then checked through
 * refs(), toJson() and bytesMidiOut() against exact results.
 */
#include "nucleo/estado/presets.h"
#include "apoio.h"
#include "nucleo/estado/params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nucleo {

using Bytes = std::vector<std::vector<std::uint8_t>>;

TEST(Presets, ProgramasDeFabricaSaoValidosPelaTabelaDeParametros) {
    const auto lista = presets::presetsDeFabrica();
    ASSERT_EQ(lista.size(), 16u);
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Preset &p = lista[i];
        SCOPED_TRACE(p.id);
        // Position 8 gives f09, position 9 gives f1 plus 0, so f10, and position 15 gives f16.
        EXPECT_EQ(p.id, (i < 9 ? "f0" : "f1") + std::to_string((i + 1) % 10));
        EXPECT_TRUE(p.fabrica);
        EXPECT_FALSE(p.nome.empty());
        for (const auto &[k, v] : p.params) {
            const Param &par = params().at(k);
            // A value that clamping or step rounding would change is not valid here, so each
            // stored value must already be in range and on its step.
            EXPECT_EQ(par.ajustarPasso(par.limitar(v)), v) << k;
        }
    }
    EXPECT_EQ(lista[0].params, (MapaParams{{"organ.on", 0}, {"synth.on", 0}, {"sample.on", 0}, {"piano.reson", 45}}));
    EXPECT_EQ(lista[6].params.at("organ.db5"), 8);
    // The references come in the order piano, sample, camadaA, camadaB, orgao.
    EXPECT_EQ(lista[14].refs(), (std::array<std::string, 5>{"f:sal4", "f:strings", "f:gm#0:48", "f:gm#0:52", ""}));
    // Each call builds new records.
    auto outra = presets::presetsDeFabrica();
    outra[0].params["piano.reson"] = 0;
    EXPECT_EQ(presets::presetsDeFabrica()[0].params.at("piano.reson"), 45);
}

TEST(Presets, JsonGuardaAOrdemDasChavesEVoltaIgual) {
    Preset vazio;
    vazio.id = "u1";
    vazio.nome = "X";
    // The optional orgao, notas and midiOut are left out while empty; the seven other keys are
    // written even then.
    EXPECT_EQ(apoio::chavesDe(vazio.toJson()),
              (std::vector<std::string>{"id", "nome", "params", "piano", "sample", "camadaA", "camadaB"}));

    Preset p;
    p.id = "uk3";
    p.nome = "BALADA";
    p.params = {{"synth.on", 1}, {"master.tempo", 96.5}, {"piano.level", 7}};
    p.camadaA = "u:abc#0:3";
    p.orgao = "f:b3";
    p.notas = "Dm · intro";
    p.midiOut = {{{"ch", 2}, {"msb", 0}, {"lsb", -1}, {"pc", 5}}};
    const Json j = p.toJson();
    EXPECT_EQ(apoio::chavesDe(j), (std::vector<std::string>{"id", "nome", "params", "piano", "sample", "camadaA",
                                                            "camadaB", "orgao", "notas", "midiOut"}));
    // Parameters keep the order they were put in, not alphabetical order.
    EXPECT_EQ(apoio::chavesDe(j["params"]), (std::vector<std::string>{"synth.on", "master.tempo", "piano.level"}));
    const Preset volta = Preset::fromJson(Json::parse(j.dump()));
    EXPECT_EQ(volta.toJson().dump(), j.dump());
    EXPECT_FALSE(volta.fabrica);
}

TEST(Presets, FromJsonPadroesEFalhas) {
    const Preset p = Preset::fromJson(Json::parse(R"({"id":"a","nome":"B","params":{}})"));
    EXPECT_EQ(p.refs(), (std::array<std::string, 5>{"f:sal4", "f:strings", "", "", ""}));
    EXPECT_TRUE(p.midiOut.empty());
    EXPECT_FALSE(p.fabrica);

    const Preset m =
        Preset::fromJson(Json::parse(R"({"id":"a","nome":"B","params":{},"midiOut":[{"pc":5.9,"ch":1e30}]})"));
    // Fractions are cut, so 5.9 gives 5, and 1e30 stops at the largest int, since converting it
    // directly would be undefined.
    EXPECT_EQ(m.midiOut.at(0).at("pc"), 5);
    EXPECT_EQ(m.midiOut.at(0).at("ch"), std::numeric_limits<int>::max());

    for (const char *ruim : {R"([])", R"({"nome":"B","params":{}})", R"({"id":1,"nome":"B","params":{}})",
                             R"({"id":"a","nome":"B"})", R"({"id":"a","nome":"B","params":{"x":"1"}})",
                             R"({"id":"a","nome":"B","params":{},"midiOut":[{"pc":"5"}]})"}) {
        EXPECT_THROW(Preset::fromJson(Json::parse(ruim)), std::exception) << ruim;
    }
}

// Only the id, the name, the parameters and numbers fail a read: any other
// field of the wrong type takes its default and the program is kept.
TEST(Presets, CampoOpcionalDeTipoErradoTomaOPadrao) {
    struct Caso {
        const char *extra;
        std::array<std::string, 5> refs;
        std::string notas;
        std::size_t mensagens;
    };
    const std::array<std::string, 5> padrao{"f:sal4", "f:strings", "", "", ""};
    // In the case with a list under midiOut, the bare 3 is dropped and the message after it is
    // kept.
    const Caso casos[] = {
        {R"("notas":5)", padrao, "", 0},
        {R"("piano":7,"notas":"ok")", padrao, "ok", 0},
        {R"("camadaA":null,"camadaB":"f:x")", {"f:sal4", "f:strings", "", "f:x", ""}, "", 0},
        {R"("midiOut":"x")", padrao, "", 0},
        {R"("midiOut":[3,{"pc":2}])", padrao, "", 1},
        {R"("orgao":["f:b3"],"sample":{})", padrao, "", 0},
    };
    for (const Caso &c : casos) {
        const std::string texto = std::string(R"({"id":"u1","nome":"A","params":{"rev.mix":3},)") + c.extra + "}";
        bool completo = true;
        const Preset p = Preset::fromJson(Json::parse(texto), &completo);
        EXPECT_FALSE(completo) << texto;
        EXPECT_EQ(p.id, "u1");
        EXPECT_EQ(p.params.at("rev.mix"), 3);
        EXPECT_EQ(p.refs(), c.refs) << texto;
        EXPECT_EQ(p.notas, c.notas) << texto;
        EXPECT_EQ(p.midiOut.size(), c.mensagens) << texto;
    }
    bool completo = true;
    Preset::fromJson(Json::parse(R"({"id":"u1","nome":"A","params":{},"notas":"x","midiOut":[{"pc":1}]})"), &completo);
    EXPECT_TRUE(completo);
}

TEST(Presets, MigrarTampa) {
    struct Caso {
        MapaParams antes, depois;
    };
    // piano.tone at -1 becomes piano.lid 1 unless a lid is already set, which wins; at 0 it just
    // disappears, as do piano.lidcut and piano.lidcut1. Unrelated keys stay.
    const Caso casos[] = {
        {{{"piano.tone", -1}}, {{"piano.lid", 1}}},
        {{{"piano.tone", -1}, {"piano.lid", 2}}, {{"piano.lid", 2}}},
        {{{"piano.tone", 0}}, {}},
        {{{"piano.lidcut1", 3000}, {"piano.lidcut", 1}, {"rev.mix", 3}}, {{"rev.mix", 3}}},
    };
    for (auto c : casos) EXPECT_EQ(presets::migrarTampa(c.antes), c.depois);
}

TEST(Presets, BytesDoMidiOutSaoLimitados) {
    struct Caso {
        MensagemMidi msg;
        Bytes bytes;
    };
    // Channels 1 to 16 become the low four bits, so 2 gives 0xB1; 20 is held at 16 and -7 at 1.
    // Data bytes stop at 127. A bank or program field that is missing or -1 sends nothing, and the
    // bank goes before the program change because a receiver applies it with that change.
    const Caso casos[] = {
        {{{"ch", 2}, {"msb", 0}, {"lsb", -1}, {"pc", 5}}, {{0xB1, 0x00, 0x00}, {0xC1, 0x05}}},
        {{{"pc", 200}}, {{0xC0, 0x7F}}},
        {{{"ch", 20}, {"pc", 0}}, {{0xCF, 0x00}}},
        {{{"ch", -7}, {"lsb", 300}}, {{0xB0, 0x20, 0x7F}}},
        {{{"msb", -1}, {"lsb", -1}, {"pc", -1}}, {}},
    };
    for (const auto &c : casos) {
        Preset p;
        p.midiOut = {c.msg};
        EXPECT_EQ(p.bytesMidiOut(), c.bytes);
    }
    Preset dois;
    dois.midiOut = {{{"pc", 1}}, {{"ch", 3}, {"msb", 2}}};
    // A message without a channel goes to channel 1.
    EXPECT_EQ(dois.bytesMidiOut(), (Bytes{{0xC0, 0x01}, {0xB2, 0x00, 0x02}}));
}

TEST(Presets, RotulosDePosicaoFicamDentroDoAlfabeto) {
    EXPECT_EQ(presets::rotuloPosicao(false, 0), "PRESET A:01");
    EXPECT_EQ(presets::rotuloPosicao(false, 8), "PRESET B:01");
    EXPECT_EQ(presets::rotuloPosicao(false, 15), "PRESET B:08");
    EXPECT_EQ(presets::rotuloPosicao(true, 1), "SET A:02");
    // Eight places to a letter: 207 is 25 full letters plus 7, so Z:08. From 208 on the letter
    // stays at Z and the number keeps growing, so 1000 gives 1000 - 200 + 1 = 801.
    EXPECT_EQ(presets::rotuloPosicao(true, 207), "SET Z:08");
    EXPECT_EQ(presets::rotuloPosicao(true, 208), "SET Z:09");
    EXPECT_EQ(presets::rotuloPosicao(true, 1000), "SET Z:801");
}

}  // namespace nucleo
