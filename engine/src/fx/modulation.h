// Modulation effect (fx1) on the FX bus: tremolo, auto-pan, phaser, ring
// modulator, wah and auto-wah. Audio thread only.
#pragma once

namespace se {

void modulationInit() noexcept;
// Ids SE_PARAM_FX1_ON .. SE_PARAM_FX1_AMOUNT.
void modulationSet(int id, float value) noexcept;
void modulationProcess(float *bus, int n) noexcept;

}  // namespace se
