/*
 * Computes the coefficients that biquadStep runs on, divided by a0 here so that the per-sample
 * step needs no division. Both designs read gRate when called, so coefficients made at another
 * rate are off pitch. Filter state isn't touched and stays with the caller.
 */
#include "sampler/biquad.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace se {

void designBiquad(BiquadCoefs &c, int type, float cutoff, float q) noexcept {
    // At 48000 Hz a cutoff of 30000 becomes 21600, which stays below half the rate, where sin(w)
    // reaches zero.
    float f = cutoff < 10.0f ? 10.0f : std::min(cutoff, 0.45f * gRate);
    float w = 2.0f * static_cast<float>(M_PI) * f / gRate;
    float cw = std::cos(w);
    float alpha = std::sin(w) / (2.0f * std::max(q, 0.05f));
    float a0 = 1.0f + alpha;
    float b0, b1, b2;
    switch (type) {
    case kHighpass:
        b0 = b2 = (1.0f + cw) / 2.0f;
        b1 = -(1.0f + cw);
        break;
    case kBandpass:
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
        break;
    default:
        b0 = b2 = (1.0f - cw) / 2.0f;
        b1 = 1.0f - cw;
        break;
    }
    c.b0 = b0 / a0;
    c.b1 = b1 / a0;
    c.b2 = b2 / a0;
    c.a1 = -2.0f * cw / a0;
    c.a2 = (1.0f - alpha) / a0;
}

// With a = 1 the numerator equals the denominator and the signal passes unchanged.
void designHighShelf(BiquadCoefs &c, float f0, float a) noexcept {
    float w = 2.0f * static_cast<float>(M_PI) * f0 / gRate;
    float cw = std::cos(w);
    float alpha = std::sin(w) / 1.414f;
    float k = 2.0f * std::sqrt(a) * alpha;
    float a0 = (a + 1) - (a - 1) * cw + k;
    c.b0 = a * ((a + 1) + (a - 1) * cw + k) / a0;
    c.b1 = -2.0f * a * ((a - 1) + (a + 1) * cw) / a0;
    c.b2 = a * ((a + 1) + (a - 1) * cw - k) / a0;
    c.a1 = 2.0f * ((a - 1) - (a + 1) * cw) / a0;
    c.a2 = ((a + 1) - (a - 1) * cw - k) / a0;
}

}  // namespace se
