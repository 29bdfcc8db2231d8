// Tempo-synced stereo delay (fx2) on the FX bus, with ping-pong and tape
// character. Audio thread only, except delayInit.
#pragma once

namespace se {

// Control thread, while no callback runs: resets the state; allocates the
// two lines on the first call only.
void delayInit() noexcept;
// Ids SE_PARAM_FX2_ON .. SE_PARAM_FX2_TAPE.
void delaySet(int id, float value) noexcept;
void delaySetTempo(float bpm) noexcept;
void delayProcess(float *bus, int n) noexcept;

}  // namespace se
