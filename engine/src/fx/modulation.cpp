/*
 * Applies one of six effects to an interleaved stereo bus, driven by a single LFO phase counted in
 * turns. The setter stores raw values, and each process call limits the amount, derives the LFO
 * step and fades the effect by a smoothed gate. The phaser takes its own block path with
 * interpolated coefficients; the other types go frame by frame through effectFrame. Phase, filter
 * states and envelope live in one global and carry over between calls, so the sound continues
 * across block edges.
 */
#include "fx/modulation.h"

#include <algorithm>
#include <cmath>

#include "fx/stage.h"
#include "orvalis_engine.h"

namespace se {
namespace {

enum Type { kTremolo = 0, kAutoPan = 1, kPhaser = 2, kRing = 3, kWah = 4, kAutoWah = 5 };

constexpr int kPhaserStages = 4;
constexpr float kPhaserBase[kPhaserStages] = {1640.0f, 1260.0f, 880.0f, 500.0f};

// Zavalishin state-variable filter, band-pass output.
struct Svf {
    float a1 = 0, a2 = 0, a3 = 0;
    float z1[2] = {0, 0}, z2[2] = {0, 0};

    void design(float hz) {
        float f = std::min(hz, 0.45f * gRate);
        // The negated test also catches NaN, which would otherwise stay in the filter states for
        // good.
        if (!(f >= 16.0f)) f = 16.0f;
        float g = std::tan(static_cast<float>(M_PI) * f / gRate);
        // 0.3125 is the damping 1/Q, so the band-pass has a Q of 3.2.
        a1 = 1.0f / (1.0f + g * (g + 0.3125f));
        a2 = g * a1;
        a3 = g * a2;
    }
    float band(int ch, float x) {
        float w = x - z2[ch];
        float b = a1 * z1[ch] + a2 * w;
        float low = z2[ch] + a2 * z1[ch] + a3 * w;
        // Trapezoidal integrator update: each state becomes twice the new output less its old
        // value, so b and low must be worked out from the old states first.
        z1[ch] = 2.0f * b - z1[ch];
        z2[ch] = 2.0f * low - z2[ch];
        return b;
    }
};

struct Modulation {
    // settings
    bool on = false;
    int type = kPhaser;
    float rate = 1.25f;
    float amount = 65.0f;
    // running state
    float gate = 0;
    float gateStep = 0;
    double phase = 0;
    Svf wah;
    float envelope = 0;
    float phaserState[2][kPhaserStages] = {};
    float phaserLast[2] = {0, 0};
};

Modulation gMod;

// floor also brings negative phases into 0..1: -0.25 gives 0.75.
double wrapped(double phase) { return phase - std::floor(phase); }

float phaserCoef(float hz) {
    float f = std::min(hz, 0.4f * gRate);
    if (!(f >= 40.0f)) f = 40.0f;
    float t = std::tan(static_cast<float>(M_PI) * f / gRate);
    // First-order all-pass coefficient with its 90 degree point at f; at a quarter of the rate t
    // is 1 and the coefficient 0.
    return (t - 1.0f) / (t + 1.0f);
}

// The phaser's stage coefficients move with an LFO of a few hertz: worked
// out exactly every kPhaserControl frames and followed in straight lines in
// between, which no ear tells from per frame and costs a tenth.
constexpr int kPhaserControl = 16;

// Stage coefficients of both channels at an LFO phase.
struct PhaserCoefs {
    float c[2][kPhaserStages];

    PhaserCoefs(double phase, float a) {
        for (int ch = 0; ch < 2; ++ch) {
            // The right channel runs a quarter turn ahead, which widens the sweep. At a = 0.65 the
            // peak factor is 2^1.04, about 2.06, so the 500 Hz stage reaches about 1028 Hz.
            const float m = std::exp2(sine(phase + 0.25 * ch) * 1.6f * a);
            for (int s = 0; s < kPhaserStages; ++s) c[ch][s] = phaserCoef(kPhaserBase[s] * m);
        }
    }
};

float phaser(int ch, float x, const float *c) {
    // Feeding back part of the last chain output sharpens the notches; the factor below 1 keeps
    // the loop from building up.
    float u = x + 0.35f * gMod.phaserLast[ch];
    for (int s = 0; s < kPhaserStages; ++s) {
        float &z = gMod.phaserState[ch][s];
        float y = c[s] * u + z;
        z = u - c[s] * y;
        u = y;
    }
    gMod.phaserLast[ch] = u;
    // The stages only shift phase; the notches arise here, where the shifted signal cancels the
    // input.
    return 0.6f * (x + u);
}

// The phaser over n frames from an LFO phase moving `step` a frame, faded in
// by the gate.
void phaserBlock(float *bus, int n, double phase, double step, float a, float gate) {
    PhaserCoefs from(phase, a);
    for (int done = 0; done < n; done += kPhaserControl) {
        // The last stretch may be shorter: 40 frames run as 16, 16 and 8. Dividing by k below
        // makes each ramp still end on its exact coefficients.
        const int k = std::min(kPhaserControl, n - done);
        const PhaserCoefs to(phase + k * step, a);
        float c[2][kPhaserStages], dc[2][kPhaserStages];
        for (int ch = 0; ch < 2; ++ch) {
            for (int s = 0; s < kPhaserStages; ++s) {
                c[ch][s] = from.c[ch][s];
                dc[ch][s] = (to.c[ch][s] - from.c[ch][s]) / k;
            }
        }
        for (int i = done; i < done + k; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                const float x = bus[2 * i + ch];
                bus[2 * i + ch] = x + (phaser(ch, x, c[ch]) - x) * gate;
                for (int s = 0; s < kPhaserStages; ++s) c[ch][s] += dc[ch][s];
            }
        }
        phase += k * step;
        // The end of one stretch is the start of the next, so the coefficients stay continuous and
        // are worked out once per stretch.
        from = to;
    }
}

// Louder input opens the filter: an envelope of 0.1 at a = 1 gives 1.8 octaves, about 1393 Hz. The
// cap of 3.2 octaves stops it near 3676 Hz.
float autoWahCutoff(float a) { return 400.0f * std::exp2(std::min(3.2f, 18.0f * gMod.envelope * a)); }

// Writes the effect of one frame into l, r; v is the LFO at the frame.
void effectFrame(int i, float &l, float &r, double phase, float a, float releaseStep) {
    float v = sine(phase);
    switch (gMod.type) {
    case kTremolo: {
        // Swings between 1 and 1 - a, so the tremolo never boosts; at a = 0.65 the low point is
        // 0.35.
        float g = 1.0f - a / 2 + (a / 2) * v;
        l *= g;
        r *= g;
        break;
    }
    case kAutoPan: {
        PanGains p = equalPowerPan(clampf(v * a, -1.0f, 1.0f));
        l *= p.left;
        r *= p.right;
        break;
    }
    case kRing: {
        float g = (1.0f - a) + a * v;
        l *= g;
        r *= g;
        break;
    }
    case kWah:
        l = 2.2f * gMod.wah.band(0, l) + 0.25f * l;
        r = 2.2f * gMod.wah.band(1, r) + 0.25f * r;
        break;
    default: {  // auto-wah
        float in = std::max(std::fabs(l), std::fabs(r));
        // Rises fast and falls at the release step, so the filter opens on an attack and closes
        // gradually.
        gMod.envelope += (in - gMod.envelope) * (in > gMod.envelope ? 0.02f : releaseStep);
        // Redesigned every 16 frames to save the tangent; i starts at 0 in each call, so even a
        // short block gets a fresh design.
        if (i % 16 == 0) gMod.wah.design(autoWahCutoff(a));
        l = 2.2f * gMod.wah.band(0, l) + 0.25f * l;
        r = 2.2f * gMod.wah.band(1, r) + 0.25f * r;
        break;
    }
    }
}

}  // namespace

void modulationInit() noexcept {
    gMod = Modulation{};
    gMod.gateStep = smoothingStep(0.015f);
}

void modulationSet(int id, float value) noexcept {
    switch (id) {
    case SE_PARAM_FX1_ON: gMod.on = isSwitchOn(value); break;
    case SE_PARAM_FX1_TYPE: gMod.type = clampInt(satInt(value), kTremolo, kAutoWah); break;
    case SE_PARAM_FX1_RATE: gMod.rate = value; break;
    case SE_PARAM_FX1_AMOUNT: gMod.amount = value; break;
    default: break;
    }
}

void modulationProcess(float *bus, int n) noexcept {
    approach(gMod.gate, onOff(gMod.on), gMod.gateStep);
    // The phase stands still while the stage is skipped, so the LFO resumes where it stopped.
    if (gMod.gate < kGateFloor) return;
    const float a = clampf(gMod.amount, 0.0f, 100.0f) / 100.0f;
    // The ring modulator needs an audible carrier, so its rate counts 60 times: 1.25 gives 75 Hz.
    const double step = static_cast<double>(gMod.type == kRing ? gMod.rate * 60.0f : gMod.rate) / gRate;
    // A faster rate shortens the auto-wah release: 1.25 gives about 0.14 s. The added 0.5 keeps
    // the divisor above zero at rate 0.
    const float release = 0.25f / (std::max(gMod.rate, 0.0f) + 0.5f);
    const float releaseStep = 1.0f - std::exp(-1.0f / (release * gRate));
    double phase = gMod.phase;
    // The plain wah is tuned once per call, up to 1.5 octaves either side of 900 Hz.
    if (gMod.type == kWah) gMod.wah.design(900.0f * std::exp2(sine(phase) * 1.5f * a));
    const float gate = gMod.gate;
    if (gMod.type == kPhaser) {
        phaserBlock(bus, n, phase, step, a, gate);
        gMod.phase = wrapped(phase + n * step);
        return;
    }
    for (int i = 0; i < n; ++i) {
        float x[2] = {bus[2 * i], bus[2 * i + 1]};
        float l = x[0], r = x[1];
        effectFrame(i, l, r, phase, a, releaseStep);
        bus[2 * i] = x[0] + (l - x[0]) * gate;
        bus[2 * i + 1] = x[1] + (r - x[1]) * gate;
        phase = wrapped(phase + step);
    }
    gMod.phase = phase;
}

}  // namespace se
