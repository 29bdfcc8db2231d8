// Amp simulator on the FX bus: drive, asymmetric shaper, tone stack.
// Audio thread only.
#pragma once

namespace se {

void ampInit() noexcept;
// index = id - 520: 0 on, 1 drive, 2 bass, 3 mid, 4 treble.
void ampSet(int index, float value) noexcept;
void ampProcess(float *bus, int n) noexcept;

}  // namespace se
