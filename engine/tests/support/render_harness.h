// Test harness for the engine: a fresh engine in external-render mode and
// measurements of what it renders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvalis_engine.h"

namespace se_test {

// Shuts down any running engine and starts a fresh one in external mode.
// Pins every setting to the engine's defaults.
void freshEngine(int rate = 48000);

// Renders frames stereo frames in calls of `block` frames.
std::vector<float> render(int frames, int block = 256);

// One channel (0 left, 1 right) of interleaved stereo.
std::vector<float> channel(const std::vector<float> &stereo, int ch);

double rms(const std::vector<float> &x, size_t from = 0, size_t to = SIZE_MAX);
double peak(const std::vector<float> &x, size_t from = 0, size_t to = SIZE_MAX);

// Fundamental frequency by counting upward zero crossings with linear
// interpolation between samples; accurate for clean periodic signals.
double zeroCrossingFrequency(const std::vector<float> &x, double rate);

// Magnitude of the DFT of x at frequency f (Goertzel), normalised so a sine
// of amplitude A gives A.
double toneMagnitude(const std::vector<float> &x, double f, double rate);

}  // namespace se_test
