// Piano lid: a fourth-order low-pass and an attenuation per lid position,
// gliding between positions. Audio thread only.
#pragma once

namespace se {

void lidInit() noexcept;
void lidSetPosition(int position) noexcept;  // 0 closed, 1 half, 2 open
void lidSetCutoff(int position, float hz) noexcept;
void lidProcess(float *buf, int n) noexcept;

}  // namespace se
