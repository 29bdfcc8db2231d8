/*
 * Checks the clean-up and joining of paths and the reading of a note from text, by small tables of
 * inputs and expected results.
 */
#include "caminho.h"
#include "nota.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

TEST(Caminho, Normaliza) {
    // A ".." with nothing left to remove is dropped, so a/../../b ends as b and no result climbs
    // above the root.
    const std::pair<const char *, const char *> casos[] = {
        {"/a/./b/../c", "a/c"}, {"a\\b\\..\\c", "a/c"}, {"../x", "x"}, {"a//b/", "a/b"}, {"", ""}, {"a/../../b", "b"},
    };
    for (const auto &[entrada, esperado] : casos) EXPECT_EQ(formatos::normCaminho(entrada), esperado) << entrada;
    EXPECT_EQ(formatos::juntar("", "x/./y"), "x/y");
    EXPECT_EQ(formatos::juntar("inst", "../samples/a.wav"), "samples/a.wav");
    EXPECT_EQ(formatos::pastaDe("a/b/c.sfz"), "a/b");
    EXPECT_EQ(formatos::pastaDe("c.sfz"), "");
}

TEST(Nota, LeNomesENumeros) {
    // Names follow 12 * (octave + 1) + semitone: c#-1 is 1 and b9 is 131, so there is no cap at
    // 127. Only values beyond int saturate.
    const std::pair<const char *, std::optional<int>> casos[] = {
        {"C4", 60},
        {"c#4", 61},
        {"cs4", 61},
        {"Db4", 61},
        {"a-1", 9},
        {" 64 ", 64},
        {"-3", -3},
        {"+5", 5},
        {"h3", std::nullopt},
        {"c", std::nullopt},
        {"c4x", std::nullopt},
        {"", std::nullopt},
        {"c#-1", 1},
        {"b9", 131},
        {"c99999999999", std::numeric_limits<int>::max()},
        {"99999999999", std::numeric_limits<int>::max()},
        {"c+4", std::nullopt},
    };
    for (const auto &[texto, esperado] : casos) EXPECT_EQ(formatos::lerNota(texto), esperado) << texto;
}

}  // namespace
