// The four layer channel strips: tone shelf, level and equal-power pan,
// smoothed per block, into the FX or the dry bus.
#include <cmath>

#include "dsp.h"
#include "sampler.h"
#include "sampler/biquad.h"

namespace se {
namespace {

struct SeLayerStrip {
    int32_t on;
    int32_t route;  // 1 FX bus, 0 dry bus
    int32_t tone;   // -1 dark, 0 flat, 1 bright
    float level;    // 8 is unity
    float pan;
    float gainLeft, gainRight;  // reached at the end of the last call
    BiquadCoefs shelf;
    float shelfState[4];  // left z1, right z1, left z2, right z2
    int32_t toneDirty;
    int32_t tail;  // switched off while voices sounded: keeps the frozen values
    float frozenLevel, frozenPan;
};

SeLayerStrip gStrips[kStrips];

// 8 x 10^(48/40): a fader above it would raise the layer by more than any
// decibel setting may.
constexpr float kLoudestFader = 126.79f;

float faderGain(float level) {
    const float held = std::fmin(std::fmax(level, 0.0f), kLoudestFader);
    return (held * 0.125f) * (held * 0.125f);
}

void designShelf(SeLayerStrip &s) {
    float f0 = std::fmin(0.45f * gRate, 2500.0f);
    designHighShelf(s.shelf, f0, std::pow(10.0f, (s.tone >= 0 ? 5.0f : -7.0f) / 40.0f));
    s.toneDirty = 0;
}

}  // namespace

void stripsInit() noexcept {
    for (int i = 0; i < kStrips; ++i) {
        gStrips[i] = SeLayerStrip{};
        gStrips[i].route = 1;
        gStrips[i].level = 8.0f;
        gStrips[i].on = i == SE_LAYER_PIANO;
        gStrips[i].toneDirty = 1;
    }
}

void stripSet(int strip, int index, float value, int voices) noexcept {
    if (strip < 0 || strip >= kStrips) return;
    SeLayerStrip &s = gStrips[strip];
    switch (index) {
    case SE_STRIP_ON:
        s.on = isSwitchOn(value);
        s.tail = 0;
        break;
    case SE_STRIP_LEVEL: s.level = value; break;
    case SE_STRIP_PAN: s.pan = value; break;
    case SE_STRIP_TONE:
        s.tone = satInt(value);
        s.toneDirty = 1;
        break;
    case SE_STRIP_FX: s.route = isSwitchOn(value); break;
    case SE_STRIP_ON_TAIL:
        if (isSwitchOn(value)) {
            s.tail = 0;
            s.on = 1;
        } else {
            if (s.on && voices > 0) {
                s.tail = 1;
                s.frozenLevel = s.level;
                s.frozenPan = s.pan;
            }
            s.on = 0;
        }
        break;
    default: break;
    }
}

void partChannelStrip(int strip, const float *src, float *fxBus, float *dryBus, int n, int voices) noexcept {
    SeLayerStrip &s = gStrips[strip];
    if (s.toneDirty) designShelf(s);
    if (voices <= 0) s.tail = 0;
    float level = 0, pan = 0;
    if (s.on) {
        level = faderGain(s.level);
        pan = s.pan;
    } else if (s.tail) {
        level = faderGain(s.frozenLevel);
        pan = s.frozenPan;
    }
    float q = pan < -1.0f ? 0.0f : (std::fmin(pan, 1.0f) + 1.0f) * 0.125f;
    float targetLeft = level * float(M_SQRT2) * sine(q + 0.25);
    float targetRight = level * float(M_SQRT2) * sine(q);
    const float k = blockCoef(0.012f);
    const float oldLeft = s.gainLeft, oldRight = s.gainRight;
    s.gainLeft = oldLeft + (targetLeft - oldLeft) * (1.0f - k);
    s.gainRight = oldRight + (targetRight - oldRight) * (1.0f - k);
    if (std::fabs(oldLeft) < 1e-6f && std::fabs(oldRight) < 1e-6f && std::fabs(s.gainLeft) < 1e-6f &&
        std::fabs(s.gainRight) < 1e-6f)
        return;
    float *dst = s.route == 1 ? fxBus : dryBus;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / n;
        float left = src[2 * i], right = src[2 * i + 1];
        if (s.tone != 0) {
            left = biquadStep(s.shelf, left, s.shelfState[0], s.shelfState[2]);
            right = biquadStep(s.shelf, right, s.shelfState[1], s.shelfState[3]);
        }
        dst[2 * i] += left * (oldLeft + (s.gainLeft - oldLeft) * t);
        dst[2 * i + 1] += right * (oldRight + (s.gainRight - oldRight) * t);
    }
}

}  // namespace se
