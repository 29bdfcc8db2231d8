/*
 * Runs an interleaved stereo bus through a low shelf, two peaks and a high shelf in series and
 * blends the result with the dry signal. The setter only stores values and marks them dirty; the
 * next process call redesigns the bands, so several changes between two calls cost one redesign. A
 * smoothed gate fades the whole stage in and out. masterEqInit must run first and again after a
 * rate change, as the gate step and coefficients depend on the rate.
 */
#include "fx/master_eq.h"

#include <algorithm>
#include <cmath>

#include "fx/filters.h"
#include "fx/stage.h"
#include "orvalis_engine.h"

namespace se {
namespace {

constexpr int kBands = 4;

struct MasterEq {
    // settings
    bool on = false;
    float low = 0, lowMid = 0, lowMidHz = 400, highMid = 0, highMidHz = 2500, high = 0;
    bool dirty = true;
    // running state; the filter states persist while the EQ is off
    float gate = 0;
    float gateStep = 0;
    StereoBiquad band[kBands];
};

MasterEq gEq;

void setupMasterEq() {
    MasterEq &e = gEq;
    designLowShelf(e.band[0].coefs, limitFrequency(100.0f), shelfGain(e.low));
    designPeak(e.band[1].coefs, limitFrequency(e.lowMidHz), shelfGain(e.lowMid), 0.9f);
    designPeak(e.band[2].coefs, limitFrequency(e.highMidHz), shelfGain(e.highMid), 0.9f);
    designHighShelf(e.band[3].coefs, limitFrequency(8000.0f), shelfGain(e.high));
    e.dirty = false;
}

}  // namespace

void masterEqInit() noexcept {
    gEq = MasterEq{};
    gEq.gateStep = smoothingStep(0.015f);
    setupMasterEq();
}

void masterEqSet(int id, float value) noexcept {
    MasterEq &e = gEq;
    switch (id) {
    // The switch only moves the gate, so it returns without forcing a redesign.
    case SE_PARAM_EQ_ON: e.on = isSwitchOn(value); return;
    case SE_PARAM_EQ_LOW: e.low = value; break;
    case SE_PARAM_EQ_LMID: e.lowMid = value; break;
    case SE_PARAM_EQ_LMIDF: e.lowMidHz = value; break;
    case SE_PARAM_EQ_HMID: e.highMid = value; break;
    case SE_PARAM_EQ_HMIDF: e.highMidHz = value; break;
    case SE_PARAM_EQ_HIGH: e.high = value; break;
    default: return;
    }
    e.dirty = true;
}

void masterEqProcess(float *bus, int n) noexcept {
    MasterEq &e = gEq;
    if (e.dirty) setupMasterEq();
    approach(e.gate, onOff(e.on), e.gateStep);
    if (e.gate < kGateFloor) return;
    for (int i = 0; i < 2 * n; ++i) {
        const int ch = i & 1;
        const float x = bus[i];
        float y = x;
        for (StereoBiquad &f : e.band) y = f.process(ch, y);
        // The gate blends rather than switches: at 0.25 the output is the dry sample plus a
        // quarter of what the bands changed.
        bus[i] = x + (y - x) * e.gate;
    }
}

}  // namespace se
