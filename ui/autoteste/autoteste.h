#pragma once
// The self-test run of an installation, for the build that carries it: it
// waits for the first instruments, turns the master volume down, counts for
// 25 s what arrives from MIDI and what the engine plays while a tester plays,
// writes a short report and quits: code 0 for a complete report with the
// engine on, 1 otherwise. It plays nothing itself.
#include <functional>
#include <string>

#include "nucleo/base/tarefa.h"

namespace autoteste {

class AutoTeste {
public:
    static constexpr double volumeDoTeste = -34;  // dB, never saved
    static constexpr int contagemMs = 25000;
    static constexpr double limiarSom = 0.0005;  // a poll above it has sound

    struct Opcoes {
        std::string relatorio;  // the report file; relative to the working folder
        // How the run ends; by default the app's normal quit with that exit code.
        std::function<void(int codigo)> sair;
    };

    // Finishes once counting has started (or the run has already failed);
    // the rest runs on the core's clock.
    static nucleo::Tarefa<void> rodar(Opcoes opcoes);

    // Whether one poll's output peak counts as sound.
    static bool comSom(double pico) { return pico > limiarSom; }
};

}  // namespace autoteste
