// Compressor on the master bus, with its gain-reduction meter.
// Audio thread only.
#pragma once

namespace se {

void compressorInit() noexcept;
// Ids SE_PARAM_COMP_ON .. SE_PARAM_COMP_RATIO (threshold in dB).
void compressorSet(int id, float value) noexcept;
void compressorProcess(float *bus, int n) noexcept;

}  // namespace se
