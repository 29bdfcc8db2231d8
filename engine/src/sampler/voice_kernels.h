// The steady path of the sampler's first pass (voice_render.cpp): stretches
// of a voice that meet no loop end, sample end or envelope stage change,
// read and weighed several frames at a time with SSE, and AVX2 where the
// processor has it. Audio thread only.
#pragma once

#include <cstdint>

#include "sampler/part.h"

namespace se {

// Frames are read as floats of 65536 times the 16-bit sample value (a sample
// in the high half of a 32-bit integer converts in one step); the gains take
// the factor back. A power of two, so it changes no rounding.
constexpr float kReadScale = 65536.0f;

// Positions on the steady path are fixed point with 32 fraction bits.
constexpr double kFixedOne = 4294967296.0;

// Cubic Hermite through xm1, x0, x1, x2 at t in [0, 1) into y, arranged for
// few operations; on floats or on vectors of them. By reference, so that a
// 32-byte vector never passes a function's edge by value where the caller
// is not built for AVX (that would change the calling convention).
template <class T>
[[gnu::always_inline]] inline void hermite(const T &xm1, const T &x0, const T &x1, const T &x2, const T &t, T &y) {
    const T c = 0.5f * (x1 - xm1);
    const T v = x0 - x1;
    const T w = c + v;
    const T a = w + v + 0.5f * (x2 - x0);
    const T b = w + a;
    y = ((a * t - b) * t + c) * t + x0;
}

// Frames sounded by a span and whether the voice ended with its last one.
struct SpanEnd {
    int frames;
    bool ended;
};

// Gains of up to k frames as left-right pairs: envelope, half-pedal damping
// (the damper falls by `damping` a frame), modulation ramp and pan. Stops
// after the frame at which the voice falls silent.
SpanEnd steadyGains(SeVoice &v, float *g, int k, float damping, float gainFrom, float gainStep) noexcept;

// When the gains of a span of k frames hold still (no envelope, damper or
// modulation move), their one left-right pair, the span's counters counted
// down as steadyGains does; false and nothing changed otherwise.
bool steadyHeldGains(SeVoice &v, float *pair, int k, float damping, float gainFrom, float gainStep) noexcept;

// k frames of a stereo voice read from its position, which moves on by k steps.
void steadyStereo(SeVoice &v, float *x, int k, double step) noexcept;

// k frames of a mono voice, each written twice, as steadyStereo.
void steadyMono(SeVoice &v, float *x, int k, double step) noexcept;

// As steadyStereo and steadyMono, but each frame weighed by its gains g
// (left-right pairs) and added straight into the stereo destination out.
void steadyStereoInto(SeVoice &v, const float *g, float *out, int k, double step) noexcept;
void steadyMonoInto(SeVoice &v, const float *g, float *out, int k, double step) noexcept;

// As steadyStereoInto and steadyMonoInto, every frame weighed by one pair.
void steadyStereoHeld(SeVoice &v, const float *pair, float *out, int k, double step) noexcept;
void steadyMonoHeld(SeVoice &v, const float *pair, float *out, int k, double step) noexcept;

}  // namespace se
