/*
 * Feeds a high-passed mono sum of the buffer into twelve tuned feedback combs and adds their
 * output back in stereo. Each process call reads the piano's sustain level and smooths it; that
 * value sets how much enters the combs, how long they ring and how loud they are mixed. All combs
 * share one write position, which moves once per frame.
 */
#include "fx/resonance.h"

#include <cmath>
#include <cstring>

#include "fx/stage.h"
#include "sampler.h"

namespace se {
namespace {

constexpr int kCombs = 12;
constexpr int kCombSize = 4096;  // power of two
constexpr int kCombMask = kCombSize - 1;
// C2 .. B2, equal temperament, A4 = 440 Hz.
constexpr float kCombHz[kCombs] = {65.406f, 69.295f, 73.416f,  77.781f,  82.406f,  87.307f,
                                   92.498f, 97.998f, 103.826f, 109.999f, 116.540f, 123.470f};

struct Resonance {
    float amount = 0;  // percent
    int length[kCombs] = {};
    float feedback[kCombs] = {};
    float damp[kCombs] = {};
    float low = 0;  // 90 Hz low-pass state
    float pedal = 0, mix = 0;
    int write = 0;
    bool cleared = true;
    float step = 0, lowCoef = 0;
};

Resonance gRes;
float gComb[kCombs][kCombSize];

void clearCombs() {
    std::memset(gComb, 0, sizeof gComb);
    std::memset(gRes.damp, 0, sizeof gRes.damp);
    gRes.low = 0;
    gRes.cleared = true;
}

void setupPianoResonance() {
    for (int j = 0; j < kCombs; ++j) {
        // At 48000 Hz the 65.406 Hz comb gets 734 samples. The upper limit stays below kCombSize,
        // so a read never wraps onto the slot about to be written.
        gRes.length[j] = clampInt(satInt(std::floor(gRate / kCombHz[j] + 0.5f)), 16, 4092);
        // Longer loops pass fewer times a second and need less feedback each: 734 samples at 48000
        // Hz give about 0.979.
        gRes.feedback[j] = std::pow(10.0f, -3.0f * gRes.length[j] / (5.0f * gRate));  // 60 dB in 5 s
    }
}

void resonateFrame(float &l, float &r, float loopGain) {
    Resonance &s = gRes;
    const float m = (l + r) * 0.5f;
    s.low += (m - s.low) * s.lowCoef;
    const float x = (m - s.low) * 0.012f * s.pedal;  // high-passed at 90 Hz, scaled by the pedal
    float even = 0, odd = 0;
    for (int j = 0; j < kCombs; ++j) {
        float out = gComb[j][(s.write - s.length[j]) & kCombMask];
        s.damp[j] += (out - s.damp[j]) * 0.55f;
        // Reads come before this write, which replaces the oldest slot. The damped value goes
        // round the loop, so high partials die first.
        gComb[j][s.write] = s.damp[j] * s.feedback[j] * loopGain + x;
        (j & 1 ? odd : even) += out;
    }
    const float gain = s.mix * 0.9f;
    l += (even + 0.35f * odd) * gain;
    r += (odd + 0.35f * even) * gain;
    s.write = (s.write + 1) & kCombMask;
}

}  // namespace

void resonanceInit() noexcept {
    gRes = Resonance{};
    gRes.step = smoothingStep(0.03f);
    gRes.lowCoef = 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * 90.0f / gRate);
    clearCombs();
    setupPianoResonance();
}

void resonanceSetAmount(float percent) noexcept { gRes.amount = percent; }

void resonanceProcess(float *buf, int n) noexcept {
    Resonance &s = gRes;
    const float p = clampf(partSustainLevel(SE_PART_PIANO), 0.0f, 1.0f);
    approach(s.pedal, p, s.step);
    // Follows the already smoothed pedal, so the mix fades after it.
    approach(s.mix, s.amount * 0.01f * s.pedal, s.step);
    // An amount above zero keeps the combs running with the pedal up; after it drops to zero they
    // go on until the mix has faded.
    if (s.amount > 0 || s.mix >= kGateFloor) {
        s.cleared = false;
        // With the pedal up each pass loses a further 18 percent, which damps the strings quickly.
        const float loopGain = 0.82f + 0.18f * s.pedal;
        for (int i = 0; i < n; ++i) resonateFrame(buf[2 * i], buf[2 * i + 1], loopGain);
    } else if (!s.cleared) {
        // The flag limits this large memset to the first idle call.
        clearCombs();
    }
}

}  // namespace se
