/*
 * Builds real windows on the offscreen screen and checks what the constructor leaves: size,
 * minimum, title, position and content.
 */
#include "main_window.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

#include "ui/orvalis_app.h"

namespace {

// On the tests' 1920 x 1080 screen.
TEST(MainWindow, TomaSeuTamanhoDeOrvalisJanela) {
    struct Caso {
        const char *valor;
        QSize tamanho;
    };
    // The two 3000 rows show the sides capped separately: 900 fits and stays, 2000 is cut to 1080.
    // In the last row the request stays 300x400 until the minimum raises both sides.
    const Caso casos[] =
        {
            {nullptr, {1440, 900}},    {"1024x700", {1024, 700}},   {"1024.5x700", {1025, 700}},
            {"3000x900", {1920, 900}}, {"3000x2000", {1920, 1080}}, {"1024xabc", {1440, 900}},
            {"300x400", {360, 560}},  // Qt grows a window to its minimum at once
        };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.valor ? caso.valor : "(unset)");
        MainWindow janela(lerTamanhoJanela(caso.valor));
        EXPECT_EQ(janela.size(), caso.tamanho);
        EXPECT_EQ(janela.minimumSize(), QSize(360, 560));
        EXPECT_EQ(janela.windowTitle(), QStringLiteral("Orvalis"));
    }
}

TEST(MainWindow, FicaCentralizadaComACascaComoConteudo) {
    MainWindow janela(lerTamanhoJanela("1000x600"));
    QRect ecra = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so rounding may put them slightly apart.
    EXPECT_LE((janela.geometry().center() - ecra.center()).manhattanLength(), 2);
    auto *raiz = dynamic_cast<ui::OrvalisApp *>(janela.centralWidget());
    ASSERT_NE(raiz, nullptr);
    // Layout gives the content its final size once the window is shown.
    janela.show();
    EXPECT_EQ(raiz->casca().size(), janela.size());
}

}  // namespace
