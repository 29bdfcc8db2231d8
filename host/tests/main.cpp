// The host's tests run inside the program's own application object, on an
// offscreen screen of 1920 x 1080, over fake MIDI devices and Bluetooth.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>

#include "bluetooth_falso.h"
#include "dispositivos_midi_falsos.h"
#include "nucleo/servicos/servicos.h"

#include "aplicacao.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ECRA_TESTE);
    // The preferences store writes under the config folder: never the user's own.
    QTemporaryDir configuracao;
    qputenv("XDG_CONFIG_HOME", configuracao.path().toUtf8());
    Aplicacao aplicacao(argc, argv);
    nucleo::Servicos::i().registrar(std::make_unique<apoio::DispositivosMidiFalsos>());
    nucleo::Servicos::i().registrar(std::make_unique<apoio::BluetoothFalso>());
    return RUN_ALL_TESTS();
}
