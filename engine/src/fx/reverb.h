// Eight-line feedback delay network reverb on the master bus.
// Audio thread only.
#pragma once

namespace se {

void reverbInit() noexcept;
// index = id - 540: 0 on, 1 type, 2 decay s, 3 mix, 4 chorale.
void reverbSet(int index, float value) noexcept;
// Modulation-wheel amount sent to the reverb (0 when the wheel targets
// something else).
void reverbSetWheel(float amount) noexcept;
void reverbProcess(float *bus, int n) noexcept;

}  // namespace se
