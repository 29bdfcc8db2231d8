/*
 * Builds interleaved stereo signals, runs them through a stage in place and measures the result;
 * sineGain chains all three steps on the left channel.
 */
#include "bus_harness.h"

#include <algorithm>
#include <cmath>

#include "orvalis_engine.h"
#include "render_harness.h"

namespace se_test {

void setParams(std::initializer_list<std::pair<int, float>> params) {
    for (const auto &[id, value] : params) se_param(id, value);
    float none[2];
    se_render(none, 0);  // drains the ring, renders nothing
}

std::vector<float> stereoSine(double hz, double amplitude, int frames, int rate) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return out;
}

std::vector<float> stereoConstant(float left, float right, int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = left;
        out[2 * i + 1] = right;
    }
    return out;
}

void runStage(Stage stage, std::vector<float> &bus) {
    const int frames = static_cast<int>(bus.size() / 2);
    // 70 frames reach the stage as blocks of 32, 32 and 6.
    for (int done = 0; done < frames; done += 32) stage(bus.data() + 2 * done, std::min(32, frames - done));
}

double sineGain(Stage stage, double hz, double amplitude, int rate, int settle) {
    // A fifth of a second is measured after settle: 9600 frames at 48000 Hz, whole periods for
    // multiples of 5 Hz.
    const int frames = settle + rate / 5;
    std::vector<float> bus = stereoSine(hz, amplitude, frames, rate);
    runStage(stage, bus);
    std::vector<float> left = channel(bus, 0);
    // Drops the first settle frames so that the stage's start-up does not colour the gain.
    left.erase(left.begin(), left.begin() + settle);
    return toneMagnitude(left, hz, rate) / amplitude;
}

size_t loudestFrame(const std::vector<float> &stereo, int ch, size_t from) {
    // Ties keep the earliest frame, and a start at or past the end comes back unchanged.
    size_t best = from;
    for (size_t i = from; i < stereo.size() / 2; ++i)
        if (std::fabs(stereo[2 * i + ch]) > std::fabs(stereo[2 * best + ch])) best = i;
    return best;
}

}  // namespace se_test
