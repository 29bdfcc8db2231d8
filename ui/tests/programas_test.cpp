// The program dialogs: reading the MIDI OUT rows.
#include <gtest/gtest.h>

#include "ui/programas/linhas_midi_out.h"

namespace {

// inteiro reads a whole decimal number: blanks around it are ignored, one sign may lead, and
// anything else in the text gives no value instead of a partial one, so "12a" is not 12. Only
// ASCII digits count. A number too big for an int is still a number and stops at the limit, which
// is -2147483647 on the negative side, one short of the lowest int.
TEST(LinhasMidiOut, UmNumeroInteiroESinalEDigitos) {
    struct Caso {
        const char *texto;
        std::optional<int> valor;
    };
    const Caso casos[] = {
        {"12", 12},
        {" 7 ", 7},
        {"-5", -5},
        {"+3", 3},
        {"007", 7},
        {"", {}},
        {"  ", {}},
        {"-", {}},
        {"+", {}},
        {"1.5", {}},
        {"1e3", {}},
        {"0x10", {}},
        {"12a", {}},
        {"a12", {}},
        {"1 2", {}},
        {"--1", {}},
        {"٣", {}},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647},
    };
    for (const Caso &c : casos) EXPECT_EQ(programas::inteiro(QString::fromUtf8(c.texto)), c.valor) << c.texto;
}

// A row is written as channel, program, MSB, LSB. Channel keeps its number from 1 to 16, while
// program is typed from 1 and stored from 0, so "10" becomes pc 9 and "200" stops at 127. Only a
// program that is not a number drops the whole row.
TEST(LinhasMidiOut, LerLimitaOuDescartaSemRecusar) {
    struct Caso {
        const char *nome;
        programas::LinhaMidiOut linha;
        std::optional<nucleo::MensagemMidi> mensagem;
    };
    using M = nucleo::MensagemMidi;
    // A default row already carries a program, so it gives pc 0, unlike a row whose program text
    // was emptied. A bank value that is empty, negative or not a number becomes -1.
    const Caso casos[] = {
        {"nova", {}, M{{"ch", 1}, {"pc", 0}, {"msb", -1}, {"lsb", -1}}},
        {"programa 0 como 1", {"1", "0", "", ""}, M{{"ch", 1}, {"pc", 0}, {"msb", -1}, {"lsb", -1}}},
        {"programa 200", {"1", "200", "", ""}, M{{"ch", 1}, {"pc", 127}, {"msb", -1}, {"lsb", -1}}},
        {"programa enorme", {"1", "99999999999", "", ""}, M{{"ch", 1}, {"pc", 127}, {"msb", -1}, {"lsb", -1}}},
        {"canal vazio", {"", "5", "", ""}, M{{"ch", 1}, {"pc", 4}, {"msb", -1}, {"lsb", -1}}},
        {"canal 0", {"0", "5", "", ""}, M{{"ch", 1}, {"pc", 4}, {"msb", -1}, {"lsb", -1}}},
        {"canal 17", {"17", "5", "", ""}, M{{"ch", 16}, {"pc", 4}, {"msb", -1}, {"lsb", -1}}},
        {"canal de texto", {"dois", "5", "", ""}, M{{"ch", 1}, {"pc", 4}, {"msb", -1}, {"lsb", -1}}},
        {"banco -5", {"2", "5", "-5", "3"}, M{{"ch", 2}, {"pc", 4}, {"msb", -1}, {"lsb", 3}}},
        {"banco de texto", {"2", "5", "x", "300"}, M{{"ch", 2}, {"pc", 4}, {"msb", -1}, {"lsb", 127}}},
        {"com espaços", {" 3 ", " 10 ", " 0 ", " 1 "}, M{{"ch", 3}, {"pc", 9}, {"msb", 0}, {"lsb", 1}}},
        {"banco sem programa", {"1", "", "5", "6"}, std::nullopt},
        {"programa de texto", {"1", "um", "", ""}, std::nullopt},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto lidas = programas::lerLinhas({c.linha});
        // No expected message means that lerLinhas leaves the row out of its result instead of
        // returning a placeholder.
        if (c.mensagem) {
            ASSERT_EQ(lidas.size(), 1u);
            EXPECT_EQ(lidas[0], *c.mensagem);
        } else {
            EXPECT_TRUE(lidas.empty());
        }
    }
}

TEST(LinhasMidiOut, UmaMensagemGuardadaVoltaComoLinha) {
    using M = nucleo::MensagemMidi;
    EXPECT_EQ(programas::linhaDe(M{{"ch", 2}, {"pc", 9}, {"msb", 0}, {"lsb", -1}}),
              (programas::LinhaMidiOut{"2", "10", "0", ""}));
    // Keys absent from a message fall back to channel 1, program 1 and empty banks.
    EXPECT_EQ(programas::linhaDe(M{}), (programas::LinhaMidiOut{"1", "1", "", ""}));
    // These values lie inside every limit, so the round trip must give back the same text: "128"
    // is stored as 127 and shown as 128 again.
    const std::vector<programas::LinhaMidiOut> linhas{{"3", "128", "127", "0"}, {"16", "1", "", "5"}};
    std::vector<programas::LinhaMidiOut> deVolta;
    for (const auto &m : programas::lerLinhas(linhas)) deVolta.push_back(programas::linhaDe(m));
    EXPECT_EQ(deVolta, linhas);
}

}  // namespace
