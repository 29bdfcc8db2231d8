// Amp simulator on the FX bus: drive, asymmetric shaper, tone stack.
// Audio thread only.
#pragma once

namespace se {

void ampInit() noexcept;
// Ids SE_PARAM_AMP_ON .. SE_PARAM_AMP_TREBLE.
void ampSet(int id, float value) noexcept;
void ampProcess(float *bus, int n) noexcept;

}  // namespace se
