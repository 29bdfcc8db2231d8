// Modulation effect (fx1) on the FX bus: tremolo, auto-pan, phaser, ring
// modulator, wah and auto-wah. Audio thread only.
#pragma once

namespace se {

void modulationInit() noexcept;
// index = id - 500: 0 on, 1 type, 2 rate, 3 amount.
void modulationSet(int index, float value) noexcept;
void modulationProcess(float *bus, int n) noexcept;

}  // namespace se
