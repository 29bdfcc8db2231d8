// Tone filters of the master stages: the cookbook low shelf and peak beside
// the shared biquad designs, and a biquad with state for both channels.
#pragma once

#include "sampler/biquad.h"

namespace se {

// Low shelf at f0 with shelf slope 1 and gain A = 10^(dB/40).
void designLowShelf(BiquadCoefs &c, float f0, float a) noexcept;
// Peak at f0 with quality q and gain A = 10^(dB/40).
void designPeak(BiquadCoefs &c, float f0, float a, float q) noexcept;

// Limits a centre frequency to 10 Hz .. 0.45 x rate (NaN gives 10 Hz).
float limitFrequency(float hz) noexcept;

struct StereoBiquad {
    BiquadCoefs coefs;
    float z1[2] = {0, 0}, z2[2] = {0, 0};
    float process(int ch, float x) noexcept { return biquadStep(coefs, x, z1[ch], z2[ch]); }
    void clearState() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = 0; }
};

}  // namespace se
