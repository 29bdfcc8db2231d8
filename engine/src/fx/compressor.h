// Compressor on the master bus, with its gain-reduction meter.
// Audio thread only.
#pragma once

namespace se {

void compressorInit() noexcept;
// index = id - 530: 0 on, 1 threshold dB, 2 ratio.
void compressorSet(int index, float value) noexcept;
void compressorProcess(float *bus, int n) noexcept;

}  // namespace se
