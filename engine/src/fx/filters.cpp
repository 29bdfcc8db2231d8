/*
 * Turns a frequency, a gain and, for the peak, a quality into biquad coefficients at the running
 * rate, all divided by a0 so that it need not be stored.
 */
#include "fx/filters.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace se {

void designLowShelf(BiquadCoefs &c, float f0, float a) noexcept {
    float w = 2.0f * static_cast<float>(M_PI) * f0 / gRate;
    float cw = std::cos(w);
    float alpha = std::sin(w) / 1.414f;
    float k = 2.0f * std::sqrt(a) * alpha;
    float a0 = (a + 1) + (a - 1) * cw + k;
    c.b0 = a * ((a + 1) - (a - 1) * cw + k) / a0;
    c.b1 = 2.0f * a * ((a - 1) - (a + 1) * cw) / a0;
    c.b2 = a * ((a + 1) - (a - 1) * cw - k) / a0;
    c.a1 = -2.0f * ((a - 1) + (a + 1) * cw) / a0;
    c.a2 = ((a + 1) + (a - 1) * cw - k) / a0;
}

void designPeak(BiquadCoefs &c, float f0, float a, float q) noexcept {
    float w = 2.0f * static_cast<float>(M_PI) * f0 / gRate;
    float cw = std::cos(w);
    float alpha = std::sin(w) / (2.0f * q);
    float a0 = 1.0f + alpha / a;
    c.b0 = (1.0f + alpha * a) / a0;
    c.b1 = -2.0f * cw / a0;
    c.b2 = (1.0f - alpha * a) / a0;
    // At a = 1 b2 equals a2 as well and b0 is 1, so a 0 dB peak passes the signal unchanged.
    c.a1 = c.b1;
    c.a2 = (1.0f - alpha / a) / a0;
}

float limitFrequency(float hz) noexcept {
    // hz stands first because std::min then hands a NaN on, and the failed comparison below turns
    // it into 10 Hz.
    float f = std::min(hz, 0.45f * gRate);
    return f >= 10.0f ? f : 10.0f;
}

}  // namespace se
