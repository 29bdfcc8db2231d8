// Output stage: master volume, peak limiter, final clip and the peak meters.
// Audio thread only.
#pragma once

namespace se {

// The limiter holds every output sample within this level.
constexpr float kOutputCeiling = 0.89f;

void outputInit() noexcept;
void outputSetVolume(float db) noexcept;
void outputProcess(float *bus, int n) noexcept;

}  // namespace se
