// Feeds known signals straight into the master-path stages (effects.h), so
// each stage is measured on its own with the engine's settings applied
// through the event ring.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace se_test {

using Stage = void (*)(float *, int);

// Sends the settings with se_param and lets the engine apply them.
void setParams(std::initializer_list<std::pair<int, float>> params);

// Interleaved stereo signals.
std::vector<float> stereoSine(double hz, double amplitude, int frames, int rate = 48000);
std::vector<float> stereoConstant(float left, float right, int frames);

// Runs the stage over the buffer in place, in sub-blocks of 32 frames.
void runStage(Stage stage, std::vector<float> &bus);

// Stage gain for a sine of amplitude `amplitude` at hz, left channel,
// measured after `settle` frames.
double sineGain(Stage stage, double hz, double amplitude, int rate = 48000, int settle = 24000);

// Index of the largest magnitude in one channel at or after `from`.
size_t loudestFrame(const std::vector<float> &stereo, int ch, size_t from = 0);

}  // namespace se_test
