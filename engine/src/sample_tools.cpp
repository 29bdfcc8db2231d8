// Sample tools run by the instrument loader: automatic loop with a baked
// crossfade, pitch detection, reversed copy, crossfade baked into a loop.
// Each tool pins its sample so a concurrent se_sample_free cannot take it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvalis_engine.h"
#include "samples.h"

using namespace se;

namespace {

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The range is tested first
// because casting a double that doesn't fit is undefined.
int16_t clampTruncate(double v) {
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<int16_t>(v);
}

// Equal-power crossfade: frames end - len + j of dst become
// src[start - len + j] * sin w + src[end - len + j] * cos w, where
// w = (j + phase) / len * pi / 2. Callers check the bounds.
void bakeCrossfade(const SeSample &src, int16_t *dst, int32_t start, int32_t end, int32_t len, int phase) {
    const int16_t *in = src.data.load(std::memory_order_acquire);
    const int ch = src.channels;
    for (int32_t j = 0; j < len; ++j) {
        // Phase picks which end of the fade is exact. With len 100 and phase 1, the last step has
        // w = pi/2, so frame end - 1 becomes src[start - 1] and the jump back to start continues
        // the wave. With phase 0 the first step has w = 0 and leaves its frame as it was.
        double w = (double(j + phase) / len) * M_PI / 2.0;
        double fadeIn = std::sin(w), fadeOut = std::cos(w);
        size_t from = size_t(start - len + j) * ch;
        size_t to = size_t(end - len + j) * ch;
        // dst may be the sample's own data. That works because the callers keep len within half
        // the loop: the frames read before start are never among those written before end.
        for (int c = 0; c < ch; ++c) dst[to + c] = clampTruncate(in[from + c] * fadeIn + in[to + c] * fadeOut);
    }
}

int16_t *copyData(const SeSample &s) {
    size_t values = size_t(s.frames) * s.channels;
    auto *copy = static_cast<int16_t *>(std::malloc(values * sizeof(int16_t)));
    if (copy) std::memcpy(copy, s.data.load(std::memory_order_acquire), values * sizeof(int16_t));
    return copy;
}

// Autocorrelation r(tau) over every second frame of the window; -1 when the
// detector gives up.
float detectPitch(const SeSample &s) {
    const int32_t frames = s.frames;
    // Half the sample at most, so that window plus lag stays inside the data: s0 + j + tau stays
    // below s0 + 2n, which is at most frames. Samples under 4096 frames are given up.
    int32_t n = std::min(frames / 2, 8192);
    if (n < 2048) return -1.0f;
    // Lags cover about 27 to 4200 Hz. At 44100 Hz that is lag 10 to 1633, or less when the window
    // is shorter.
    int32_t lagMax = std::min(static_cast<int32_t>(s.rate / 27), n - 1);
    int32_t lagMin = std::max(2, static_cast<int32_t>(s.rate / 4200));
    if (lagMax < lagMin) return -1.0f;
    // Starts a quarter of the way in, or earlier if two windows wouldn't fit: 20000 frames give
    // min(3616, 5000) = 3616.
    int32_t s0 = std::min(frames - 2 * n, static_cast<int32_t>(frames * 0.25));
    const int16_t *data = s.data.load(std::memory_order_acquire);
    const int ch = s.channels;
    // Reads channel 0 only; a stereo sample's right side has no say in the pitch.
    auto x = [&](int32_t frame) { return double(data[size_t(frame) * ch]); };

    double e0 = 0;
    for (int32_t j = 0; j < n; j += 2) e0 += x(s0 + j) * x(s0 + j);
    if (e0 <= 1000.0) return -1.0f;

    std::vector<float> r(size_t(lagMax) + 2, 0.0f);
    float best = 0;
    for (int32_t tau = lagMin; tau <= lagMax; ++tau) {
        double c = 0, et = 0;
        for (int32_t j = 0; j < n; j += 2) {
            double a = x(s0 + j), b = x(s0 + j + tau);
            c += a * b;
            et += b * b;
        }
        // Dividing by the energy of both windows keeps r near 1 for a repeating wave even as it
        // decays. The small term avoids a division by zero when the shifted window is silent.
        r[tau] = static_cast<float>(c / std::sqrt(e0 * et + 1e-9));
        best = std::max(best, r[tau]);
    }
    if (best < 0.5f) return -1.0f;
    int32_t k = -1;
    // Takes the first peak within 90% of the best, not the best itself, since multiples of the
    // period match nearly as well. A period of 100 also peaks at 200 and 300, which would read an
    // octave or more too low. Both end lags are left out because a peak needs two neighbours.
    for (int32_t t = lagMin + 1; t <= lagMax - 1; ++t) {
        if (r[t] > 0.9f * best && r[t] >= r[t - 1] && r[t] >= r[t + 1]) {
            k = t;
            break;
        }
    }
    if (k < 0) return -1.0f;
    // Puts a parabola through the peak and its neighbours to find the lag between whole frames.
    // Values 0.8, 1.0, 0.9 give d = -0.6 and delta = 0.17, toward the higher neighbour.
    double d = 2.0 * (double(r[k - 1]) - 2.0 * r[k] + r[k + 1]);
    double delta = d == 0 ? 0.0 : (double(r[k - 1]) - r[k + 1]) / d;
    double f = s.rate / (k + delta);
    return static_cast<float>(69.0 + 12.0 * std::log2(f / 440.0));
}

}  // namespace

extern "C" {

SE_API int32_t se_sample_autoloop(int32_t id, int32_t *loop) {
    SamplePin pin(id);
    SeSample *s = pin.get();
    if (!s || !loop || float(s->frames) / float(s->rate) < 1.6f) return 0;
    int32_t start = static_cast<int32_t>(float(s->frames) * 0.35f);
    int32_t end = static_cast<int32_t>(float(s->frames) * 0.86f);
    // The fade is at most 0.6 s, and start - 1 keeps its source inside the sample. For 100000
    // frames at 48000 Hz the loop is 35000 to 86000 and len is min(28800, 34999, 25500) = 25500.
    // The blend goes into the sample itself and the id stays the same.
    int32_t len = std::min({static_cast<int32_t>(s->rate * 0.6), start - 1, (end - start) / 2});
    if (len > 0) bakeCrossfade(*s, s->data.load(std::memory_order_acquire), start, end, len, 0);
    loop[0] = start;
    loop[1] = end;
    return 1;
}

SE_API float se_sample_pitch(int32_t id) {
    SamplePin pin(id);
    if (!pin.get()) return -1.0f;
    // The detector's vector can throw when memory runs out, and no exception may leave a C
    // function.
    try {
        return detectPitch(*pin.get());
    } catch (...) {
        return -1.0f;
    }
}

SE_API int32_t se_sample_reverso(int32_t id) {
    SamplePin pin(id);
    SeSample *s = pin.get();
    if (!s) return -1;
    const int ch = s->channels;
    const int32_t frames = s->frames;
    auto *rev = static_cast<int16_t *>(std::malloc(size_t(frames) * ch * sizeof(int16_t)));
    if (!rev) return -2;
    const int16_t *in = s->data.load(std::memory_order_acquire);
    // Copies whole frames from the back, so left and right keep their places within each frame.
    for (int32_t i = 0; i < frames; ++i)
        std::memcpy(rev + size_t(i) * ch, in + size_t(frames - 1 - i) * ch, ch * sizeof(int16_t));
    return insertSample(rev, frames, ch, s->rate);
}

// Returns id when baked in place, the new sample's id with copy set, 0 when the loop leaves no
// room for a fade, -1 without a sample and -2 without memory.
SE_API int32_t se_sample_loopxf(int32_t id, int32_t loopStart, int32_t loopEnd, int32_t xfade, int32_t copy) {
    SamplePin pin(id);
    SeSample *s = pin.get();
    if (!s) return -1;
    if (loopStart <= 0) return 0;
    int32_t end = std::min(loopEnd, s->frames);
    if (loopStart >= end) return 0;
    // With xfade 5000, loopStart 3000 and end 10000, len is min(5000, 3000, 3500) = 3000. Fades
    // under 8 frames are not baked.
    int32_t len = std::min({xfade, loopStart, (end - loopStart) / 2});
    if (len < 8) return 0;
    int16_t *target = copy ? copyData(*s) : s->data.load(std::memory_order_acquire);
    if (!target) return -2;
    bakeCrossfade(*s, target, loopStart, end, len, 1);
    if (!copy) return id;
    return insertSample(target, s->frames, s->channels, s->rate);
}

}  // extern "C"
