/*
 * Defines the numeric state the engine's modules share and fills the sine table.
 */
#include "dsp.h"

namespace se {

float gRate = 48000.0f;
uint64_t gRenderedFrames = 0;
float gSine[kSineSize + 1];
uint32_t gRandom = 0x1234ABCDu;

void buildSineTable() {
    for (int i = 0; i < kSineSize; ++i) gSine[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kSineSize));
    // Lets interpolation read one point past index 2047 without wrapping.
    gSine[kSineSize] = gSine[0];
}

}  // namespace se
