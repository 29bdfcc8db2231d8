// Renders the organ or the synth layer on its own, before its channel strip,
// so tests measure the sound source without strip and master stages.
#pragma once
#include <cstddef>
#include <vector>

namespace se_test {

enum class Layer { Organ, Synth };

// Applies the queued events, then renders frames interleaved stereo frames of
// the layer in 32-frame sub-blocks, advancing the engine's frame counter as
// the block renderer does.
std::vector<float> renderLayer(Layer layer, int frames);

// Adds n frames of a sampler part's voices alone into buf, as the block
// renderer runs them: held-back note-offs first, then the voices, then the
// engine's frame counter.
void renderPartVoices(int part, float *buf, int n);

// Left plus right of interleaved stereo.
std::vector<float> monoSum(const std::vector<float> &stereo);

// Hann-windowed copy of x[from, to), for DFT measurements without leakage.
std::vector<float> hannWindow(const std::vector<float> &x, size_t from, size_t to);

}  // namespace se_test
