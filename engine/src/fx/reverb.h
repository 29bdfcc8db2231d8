// Eight-line feedback delay network reverb on the master bus.
// Audio thread only.
#pragma once

namespace se {

void reverbInit() noexcept;
// Ids SE_PARAM_REV_ON .. SE_PARAM_REV_CHORALE (decay in seconds).
void reverbSet(int id, float value) noexcept;
// Modulation-wheel amount sent to the reverb (0 when the wheel targets
// something else).
void reverbSetWheel(float amount) noexcept;
void reverbProcess(float *bus, int n) noexcept;

}  // namespace se
