/*
 * Restarts the engine, renders through se_render into interleaved stereo, and measures the result.
 * Call freshEngine before render; channel then extracts the mono signal the measurements are meant
 * for. Their ranges are sample indexes, not seconds.
 */
#include "render_harness.h"

#include <algorithm>
#include <cmath>

namespace se_test {

void freshEngine(int rate) {
    se_shutdown();
    se_init(rate, 0, 1);
    // A restart keeps the organ's sample mode; put it back to off like the rest.
    se_param(226, 0.0f);
    // Drop whatever earlier tests left queued.
    std::vector<float> scratch(2 * 32);
    // Comes after se_param so that the reset of 226 is taken from the queue too.
    se_render(scratch.data(), 0);
}

std::vector<float> render(int frames, int block) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int done = 0; done < frames; done += block) {
        int n = std::min(block, frames - done);
        se_render(out.data() + 2 * done, n);
    }
    return out;
}

std::vector<float> channel(const std::vector<float> &stereo, int ch) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + ch];
    return out;
}

double rms(const std::vector<float> &x, size_t from, size_t to) {
    to = std::min(to, x.size());
    // An empty range reads as silence and avoids dividing by zero.
    if (to <= from) return 0;
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(to - from));
}

double peak(const std::vector<float> &x, size_t from, size_t to) {
    to = std::min(to, x.size());
    double p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::fabs(double(x[i])));
    return p;
}

double zeroCrossingFrequency(const std::vector<float> &x, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // With neighbours -0.25 and 0.75 the crossing lies a quarter of a sample after the
            // first.
            double t = (i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            // The first crossing only starts the clock, so crossings counts whole periods:
            // crossings at 10, 110 and 210 at 48 kHz give 2 * 48000 / 200 = 480 Hz.
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    if (crossings == 0) return 0;
    return crossings * rate / (last - first);
}

double toneMagnitude(const std::vector<float> &x, double f, double rate) {
    double w = 2 * M_PI * f / rate, re = 0, im = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(w * i);
        im -= x[i] * std::sin(w * i);
    }
    return 2 * std::sqrt(re * re + im * im) / double(x.size());
}

}  // namespace se_test
