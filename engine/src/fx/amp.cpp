/*
 * Runs the FX bus through pre-gain, an asymmetric clipper, make-up gain and a three-band tone
 * stack, then blends the result with the dry signal. Setters only store values and mark them
 * dirty; the next processing call recomputes gains and filters once, however many settings
 * changed. A smoothed gate fades the effect in and out.
 */
#include "fx/amp.h"

#include <algorithm>
#include <cmath>

#include "fx/filters.h"
#include "fx/stage.h"
#include "meters.h"
#include "orvalis_engine.h"

namespace se {
namespace {

constexpr int kTone = 3;  // low shelf, peak, high shelf

struct Amp {
    // settings
    bool on = false;
    float drive = 8.4f, bass = 1.5f, mid = -2.0f, treble = 3.2f;
    bool dirty = true;
    // running state
    float gate = 0;
    float gateStep = 0;
    float preGain = 1, makeUp = 1;
    StereoBiquad tone[kTone];
};

Amp gAmp;

void setupAmpSim() {
    Amp &a = gAmp;
    a.preGain = finiteDbGain(a.drive);
    // Gives back 62% of the drive in dB: at 8.4 dB the pre-gain is about 2.63 and the make-up -5.2
    // dB, about 0.55.
    a.makeUp = finiteDbGain(-0.62f * a.drive);
    designLowShelf(a.tone[0].coefs, limitFrequency(140.0f), shelfGain(a.bass));
    designPeak(a.tone[1].coefs, limitFrequency(1800.0f), shelfGain(a.mid), 0.9f);
    designHighShelf(a.tone[2].coefs, limitFrequency(4800.0f), shelfGain(a.treble));
    a.dirty = false;
}

// Positive half clips at 1, negative at 1.12: the asymmetry adds even harmonics.
float shape(float x) { return x >= 0 ? softClip(1.5f * x) : 1.12f * softClip(1.1f * x); }

}  // namespace

void ampInit() noexcept {
    gAmp = Amp{};
    gAmp.gateStep = smoothingStep(0.015f);
    setupAmpSim();
}

void ampSet(int id, float value) noexcept {
    switch (id) {
    // Returns without marking dirty, since no gain or filter depends on the switch.
    case SE_PARAM_AMP_ON: gAmp.on = isSwitchOn(value); return;
    case SE_PARAM_AMP_DRIVE: gAmp.drive = value; break;
    case SE_PARAM_AMP_BASS: gAmp.bass = value; break;
    case SE_PARAM_AMP_MID: gAmp.mid = value; break;
    case SE_PARAM_AMP_TREBLE: gAmp.treble = value; break;
    default: return;
    }
    gAmp.dirty = true;
}

void ampProcess(float *bus, int n) noexcept {
    Amp &a = gAmp;
    if (a.dirty) setupAmpSim();
    approach(a.gate, onOff(a.on), a.gateStep);
    // Tested after the gate has moved, so switching off still processes the fade-out before the
    // bus is left untouched.
    if (a.gate < kGateFloor) return;
    bool clipped = false;
    for (int i = 0; i < 2 * n; ++i) {
        const int ch = i & 1;
        const float x = bus[i];
        const float driven = x * a.preGain;
        // Measured after the pre-gain: at 8.4 dB of drive, an input peak of about 0.34 already
        // counts.
        clipped |= std::fabs(driven) > 0.9f;
        float y = shape(driven) * a.makeUp;
        for (StereoBiquad &f : a.tone) y = f.process(ch, y);
        bus[i] = x + (y - x) * a.gate;
    }
    if (clipped) meterClip();
}

}  // namespace se
