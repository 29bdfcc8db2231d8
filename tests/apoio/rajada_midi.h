#pragma once

// A keyboard's stream through the state: notes struck and released with the
// modulation wheel moving between them, the event loop run after each message.

#include "nucleo/estado/estado.h"

#include <QCoreApplication>

#include <cstdint>
#include <vector>

namespace apoio {

// vezes times: a note on from C4 up, the wheel to the step, the note off.
inline void rajadaMidi(nucleo::Estado &estado, int vezes) {
    for (int i = 0; i < vezes; ++i) {
        const auto nota = std::uint8_t(60 + i % 48);
        for (const std::vector<std::uint8_t> &m :
             {std::vector<std::uint8_t>{0x90, nota, 100}, {0xB0, 1, std::uint8_t(i % 128)}, {0x80, nota, 0}}) {
            estado.midi().mensagem(m);
            for (int k = 0; k < 4; ++k) QCoreApplication::processEvents();
        }
    }
}

}  // namespace apoio
