// MIDI is handled on the UI thread: 1,000 messages (notes on and off and
// controllers) through InterpreteMidi::mensagem, the event loop run after each, with
// the layers and the settings pages shown offscreen against none shown. The
// goal: with both pages shown at most twice the time of none.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "bluetooth_falso.h"
#include "dispositivos_midi_falsos.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/servicos.h"
#include "ui/ajustes/ajustes.h"
#include "ui/camadas/camadas.h"

namespace {

// 400 notes struck and released and 200 controllers, a chord's worth held at a time.
void milMensagens(nucleo::Estado &estado) {
    for (int i = 0; i < 200; ++i) {
        const auto nota = std::uint8_t(48 + (i * 7) % 36);
        estado.midi().mensagem({0x90, nota, std::uint8_t(40 + i % 80)});
        QCoreApplication::processEvents();
        estado.midi().mensagem({0xB0, 1, std::uint8_t(i % 128)});
        QCoreApplication::processEvents();
        estado.midi().mensagem({0x80, nota, 0});
        QCoreApplication::processEvents();
        estado.midi().mensagem({0x90, std::uint8_t(nota + 4), 90});
        QCoreApplication::processEvents();
        estado.midi().mensagem({0x80, std::uint8_t(nota + 4), 0});
        QCoreApplication::processEvents();
    }
}

void BM_MilMensagensSemPaginas(benchmark::State &state) {
    nucleo::Estado &estado = nucleo::Estado::i();
    for (auto _ : state) milMensagens(estado);
}
BENCHMARK(BM_MilMensagensSemPaginas)->Unit(benchmark::kMillisecond);

void BM_MilMensagensComCamadasEAjustes(benchmark::State &state) {
    // The settings page shows the run's Midi: over fake devices here.
    static const bool registrado = [] {
        nucleo::Servicos::i().registrar(std::make_unique<apoio::DispositivosMidiFalsos>());
        nucleo::Servicos::i().registrar(std::make_unique<apoio::BluetoothFalso>());
        return true;
    }();
    (void)registrado;
    nucleo::Estado &estado = nucleo::Estado::i();
    camadas::Camadas camadas;
    ajustes::Ajustes ajustes;
    for (QWidget *w : {static_cast<QWidget *>(&camadas), static_cast<QWidget *>(&ajustes)}) {
        w->resize(1440, 900);
        w->show();
    }
    QCoreApplication::processEvents();
    for (auto _ : state) milMensagens(estado);
}
BENCHMARK(BM_MilMensagensComCamadasEAjustes)->Unit(benchmark::kMillisecond);

}  // namespace
