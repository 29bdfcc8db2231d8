// Screens are tested on Qt's offscreen platform, in the app's theme and with
// the fonts shipped beside the program. The MIDI devices and Bluetooth are
// fakes, so a screen that shows the run's Midi finds no hardware.
#include <gtest/gtest.h>
#include <QApplication>
#include <memory>

#include "bluetooth_falso.h"
#include "dispositivos_midi_falsos.h"
#include "nucleo/servicos/servicos.h"
#include "ui/tema/tema.h"

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    tema::instalar(tema::temaApp());
    nucleo::Servicos::i().registrar(std::make_unique<apoio::DispositivosMidiFalsos>());
    nucleo::Servicos::i().registrar(std::make_unique<apoio::BluetoothFalso>());
    return RUN_ALL_TESTS();
}
