// Biquad design (Audio EQ Cookbook forms) and the transposed direct form II
// step shared by the voice filters, the noise voices and the layer strips.
#pragma once

namespace se {

enum BiquadType { kLowpass = 0, kHighpass = 1, kBandpass = 2 };

struct BiquadCoefs {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // normalised by a0
};

// Lowpass, highpass or constant 0 dB peak bandpass (any other type acts as
// lowpass). Cutoff limited to 10 Hz .. 0.45 x rate; Q at least 0.05.
void designBiquad(BiquadCoefs &c, int type, float cutoff, float q) noexcept;

// High shelf at f0 with shelf slope 1 and gain A = 10^(dB/40).
void designHighShelf(BiquadCoefs &c, float f0, float a) noexcept;

// One sample through the filter; z1 and z2 are the channel's state.
inline float biquadStep(const BiquadCoefs &c, float x, float &z1, float &z2) noexcept {
    // The terms that do not wait for y first: a shorter dependency chain.
    float y = c.b0 * x + z1;
    z1 = (c.b1 * x + z2) - c.a1 * y;
    z2 = c.b2 * x - c.a2 * y;
    return y;
}

}  // namespace se
