// The host's tests run inside the program's own application object, on an
// offscreen screen of 1920 x 1080.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "aplicacao.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ECRA_TESTE);
    // The preferences store writes under the config folder: never the user's own.
    QTemporaryDir configuracao;
    qputenv("XDG_CONFIG_HOME", configuracao.path().toUtf8());
    Aplicacao aplicacao(argc, argv);
    return RUN_ALL_TESTS();
}
