// Screens are tested on Qt's offscreen platform, in the app's theme and with
// the fonts shipped beside the program.
#include <gtest/gtest.h>
#include <QApplication>

#include "ui/tema/tema.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    tema::instalar(tema::temaApp());
    return RUN_ALL_TESTS();
}
