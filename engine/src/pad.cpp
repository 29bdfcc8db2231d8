/*
 * Mixes the pad's sampler part into the dry bus under a smoothed volume and a linear on/off gate.
 * padSet stores targets, apart from the reset, and padRender moves gain and gate towards them once
 * per sub-block. Each sub-block ramps from the factor the last one ended on, which avoids steps in
 * level.
 */
#include "pad.h"

#include <algorithm>
#include <cstring>

#include "dsp.h"
#include "orvalis_engine.h"
#include "sampler.h"

namespace se {
namespace {

struct PadState {
    float volumeDb = -6.0f;
    float gain = 0.0f;  // smoothed linear gain
    float fade = 2.5f;  // seconds
    float gateTarget = 0.0f;
    float gate = 0.0f;
    float lastFactor = 0.0f;  // gain * gate^2 at the end of the last sub-block
};

PadState gPad;

}  // namespace

void padInit() noexcept {
    gPad = PadState{};
    gPad.gain = finiteDbGain(gPad.volumeDb);
}

void padSet(int id, float value) noexcept {
    switch (id) {
    case SE_PARAM_PAD_VOLUME: gPad.volumeDb = value; break;
    case SE_PARAM_PAD_FADE: gPad.fade = std::max(0.0f, value); break;
    case SE_PARAM_PAD_RESET:  // restart from silence: no ramp from the level before
        gPad.gate = 0.0f;
        gPad.lastFactor = 0.0f;
        break;
    case SE_PARAM_PAD_ON: gPad.gateTarget = isSwitchOn(value) ? 1.0f : 0.0f; break;
    default: break;
    }
}

void padRender(float *scratch, float *dryBus, int n) noexcept {
    float target = finiteDbGain(gPad.volumeDb);
    gPad.gain += (target - gPad.gain) * (1.0f - blockCoef(0.01f));
    // With a 2.5 s fade at 48000 Hz, 60 frames move the gate by 60 / 120000 = 0.0005. Fades of 1
    // ms or less finish in one sub-block.
    float step = gPad.fade > 0.001f ? n / (gPad.fade * gRate) : 1.0f;
    if (gPad.gate < gPad.gateTarget)
        gPad.gate = std::min(gPad.gateTarget, gPad.gate + step);
    else if (gPad.gate > gPad.gateTarget)
        gPad.gate = std::max(gPad.gateTarget, gPad.gate - step);

    std::memset(scratch, 0, sizeof(float) * 2 * n);
    renderPartVoices(SE_PART_PAD, scratch, n);
    float from = gPad.lastFactor;
    float to = gPad.gain * gPad.gate * gPad.gate;
    // Stored before the early return, so the ramp stays current while no voice sounds.
    gPad.lastFactor = to;
    if (partActiveVoices(SE_PART_PAD) <= 0) return;
    for (int i = 0; i < n; ++i) {
        float f = from + (to - from) * static_cast<float>(i) / n;
        dryBus[2 * i] += scratch[2 * i] * f;
        dryBus[2 * i + 1] += scratch[2 * i + 1] * f;
    }
}

}  // namespace se
