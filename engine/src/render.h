#pragma once

namespace se {

// Drains the event ring once, then renders frames interleaved stereo frames
// in sub-blocks of at most 32 frames through the master path.
void renderBlock(float *out, int frames) noexcept;

}  // namespace se
