// Output stage: master volume, peak limiter, final clip and the peak meters.
// Audio thread only.
#pragma once

namespace se {

void outputInit() noexcept;
void outputSetVolume(float db) noexcept;
void outputProcess(float *bus, int n) noexcept;

}  // namespace se
