// Four-band master EQ. Audio thread only.
#pragma once

namespace se {

void masterEqInit() noexcept;
// index = id - 550: 0 on, 1 low, 2 low-mid, 3 low-mid Hz, 4 high-mid,
// 5 high-mid Hz, 6 high.
void masterEqSet(int index, float value) noexcept;
void masterEqProcess(float *bus, int n) noexcept;

}  // namespace se
