// Pieces every master-effect stage shares: crossfade gates, clamps, pan.
#pragma once
#include <cmath>

#include "dsp.h"

namespace se {

// A gate below this level means the stage is faded out and skipped.
constexpr float kGateFloor = 0.0005f;

// Step of a per-sub-block smoother with time constant `seconds`.
inline float smoothingStep(float seconds) { return 1.0f - blockCoef(seconds); }

inline void approach(float &value, float target, float step) { value += (target - value) * step; }

// Cookbook gain A of a shelf or peak: 10^(dB/40).
inline float shelfGain(float db) { return std::pow(10.0f, limitDb(db) / 40.0f); }

inline float onOff(bool on) { return on ? 1.0f : 0.0f; }

// Limits v to lo..hi; NaN gives lo, so a bad setting never poisons a filter.
inline float clampf(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// Equal-power pan at position p (-1..1): (p + 1)/8 of a turn, sqrt 2 * cos
// and sqrt 2 * sin, so the centre has gain 1 on both sides.
struct PanGains {
    float left, right;
};
inline PanGains equalPowerPan(float p) {
    double turn = (p + 1.0) / 8.0;
    return {static_cast<float>(M_SQRT2) * sine(turn + 0.25), static_cast<float>(M_SQRT2) * sine(turn)};
}

}  // namespace se
