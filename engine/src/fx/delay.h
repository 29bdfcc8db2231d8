// Tempo-synced stereo delay (fx2) on the FX bus, with ping-pong and tape
// character. Audio thread only, except delayInit.
#pragma once

namespace se {

// Control thread, while no callback runs: resets the state; allocates the
// two lines on the first call only.
void delayInit() noexcept;
// index = id - 510: 0 on, 1 time, 2 feedback, 3 mix, 4 ping, 5 tape.
void delaySet(int index, float value) noexcept;
void delaySetTempo(float bpm) noexcept;
void delayProcess(float *bus, int n) noexcept;

}  // namespace se
