/*
 * Drives the three window-size functions with tables and literal values. No window is created, so
 * the expected sizes are those computed before Qt applies a minimum. Table rows pair an input with
 * its result and run in one loop, so a new case needs only a new row.
 */
#include "janela.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace {

struct CasoTamanho {
    const char *valor;
    TamanhoJanela esperado;
};

TEST(TamanhoJanela, LeOTamanhoPedidoOuVoltaAoPadrao) {
    // Sides are compared exactly, which works because 1024.5 and the other expected values have
    // exact binary forms. 1280xx800 leaves an empty middle piece that is dropped, while
    // 1024x700x500 leaves three pieces and fails the count of two. -0 parses but is not greater
    // than zero.
    const CasoTamanho casos[] = {
        {nullptr, tamanhoPadrao},
        {"1024x700", {1024, 700}},
        {"1024.5x700", {1024.5, 700}},
        {"x1280x800x", {1280, 800}},
        {"1280xx800", {1280, 800}},
        {"+1280x800", {1280, 800}},
        {"1.28e3x800", {1280, 800}},
        {".5x800.", {0.5, 800}},
        // malformed
        {"1024X700", tamanhoPadrao},
        {"1024", tamanhoPadrao},
        {"1024x700x500", tamanhoPadrao},
        {"x", tamanhoPadrao},
        {"", tamanhoPadrao},
        {" 1024x700", tamanhoPadrao},
        {"1024x700 ", tamanhoPadrao},
        {"1024x 700", tamanhoPadrao},
        {"1024xabc", tamanhoPadrao},  // a good width is not kept
        {"abcx700", tamanhoPadrao},
        {"1024,5x700", tamanhoPadrao},  // the decimal comma of some locales
        {"+-1024x700", tamanhoPadrao},
        {"++1024x700", tamanhoPadrao},
        {"1024px700", tamanhoPadrao},
        // parsed, but not a positive finite number
        {"0x700", tamanhoPadrao},
        {"1024x0", tamanhoPadrao},
        {"-1024x700", tamanhoPadrao},
        {"1024x-0", tamanhoPadrao},
        {"infx700", tamanhoPadrao},
        {"1024xnan", tamanhoPadrao},
        {"1e400x700", tamanhoPadrao},
    };
    for (const auto &caso : casos) {
        // Names the failing input, as the rows share one assertion.
        SCOPED_TRACE(caso.valor ? caso.valor : "(unset)");
        EXPECT_EQ(lerTamanhoJanela(caso.valor), caso.esperado);
    }
}

TEST(TamanhoJanela, LimitaCadaLadoPelaAreaDisponivel) {
    EXPECT_EQ(tamanhoInicial(tamanhoPadrao, QSize(1280, 775)), QSize(1280, 775));
    // Only the height exceeds the area: 2000 becomes 775 and 1024 stays.
    EXPECT_EQ(tamanhoInicial({1024, 2000}, QSize(1280, 775)), QSize(1024, 775));
    EXPECT_EQ(tamanhoInicial({300, 400}, QSize(1280, 775)), QSize(300, 400));  // no lower limit here
    EXPECT_EQ(tamanhoInicial({1024.5, 700}, QSize(1920, 1080)), QSize(1025, 700));
    EXPECT_EQ(tamanhoInicial(tamanhoPadrao, std::nullopt), QSize(1440, 900));
    // Without a screen the one cap left is Qt's own largest widget side.
    EXPECT_EQ(tamanhoInicial({1e12, 1e12}, std::nullopt), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST(TamanhoJanela, PrecisaDeUmaPlataformaOuDeUmaTela) {
    struct Caso {
        const char *plataforma;
        const char *display;
        const char *wayland;
        bool esperado;
    };
    // The last row passes on its Wayland name alone, past an empty display.
    const Caso casos[] = {
        {nullptr, nullptr, nullptr, false},    {"", "", "", false},
        {"offscreen", nullptr, nullptr, true}, {nullptr, ":0", nullptr, true},
        {nullptr, "", "wayland-0", true},
    };
    for (const auto &c : casos) EXPECT_EQ(haEcra(c.plataforma, c.display, c.wayland), c.esperado);
}

}  // namespace
