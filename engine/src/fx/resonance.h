// Sympathetic string resonance of the piano layer: twelve combs tuned to
// C2..B2 that ring while the sustain pedal is down. Audio thread only.
#pragma once

namespace se {

// Control thread, while no callback runs: clears the combs and tunes them to
// the running rate.
void resonanceInit() noexcept;
void resonanceSetAmount(float percent) noexcept;
void resonanceProcess(float *buf, int n) noexcept;

}  // namespace se
