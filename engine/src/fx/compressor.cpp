/*
 * Compresses the master bus from a peak level shared by both channels. Each frame turns that level
 * into a wanted reduction in dB, smooths it with separate attack and release factors, and applies
 * it with make-up gain. A smoothed gate blends the result with the dry signal, and the last
 * reduction of the block goes to the meter.
 */
#include "fx/compressor.h"

#include <algorithm>
#include <cmath>

#include "fx/stage.h"
#include "meters.h"
#include "orvalis_engine.h"

namespace se {
namespace {

struct Compressor {
    // settings
    bool on = false;
    float threshold = -18.0f;
    float ratio = 4.0f;
    // running state
    float gate = 0;
    float gateStep = 0;
    float reduction = 0;  // dB
    float attack = 0, release = 0;
};

Compressor gComp;

// Decibels in a factor of two: 20 log10(2).
constexpr float kDbPerOctave = 6.0205999f;

// Gain reduction in dB for a level `over` dB above the threshold: an 8 dB
// soft knee around the threshold, then the ratio's slope.
float targetReduction(float slope, float over) {
    if (over > 4.0f) return slope * over;
    // The curve meets its neighbours at both ends. With slope 0.75 it gives 0 dB at -4, 0.75 dB at
    // the threshold and 3 dB at +4, the same as slope * over.
    if (over > -4.0f) return slope * (over + 4.0f) * (over + 4.0f) / 16.0f;
    return 0.0f;
}

}  // namespace

void compressorInit() noexcept {
    gComp = Compressor{};
    gComp.gateStep = smoothingStep(0.015f);
    // One-pole factors per frame, with time constants of 6 ms for attack and 160 ms for release;
    // they depend on gRate, so it must be set first.
    gComp.attack = std::exp(-1.0f / (0.006f * gRate));
    gComp.release = std::exp(-1.0f / (0.16f * gRate));
}

void compressorSet(int id, float value) noexcept {
    switch (id) {
    case SE_PARAM_COMP_ON: gComp.on = isSwitchOn(value); break;
    case SE_PARAM_COMP_THR: gComp.threshold = value; break;
    case SE_PARAM_COMP_RATIO: gComp.ratio = value; break;
    default: break;
    }
}

void compressorProcess(float *bus, int n) noexcept {
    Compressor &c = gComp;
    approach(c.gate, onOff(c.on), c.gateStep);
    if (c.gate < kGateFloor) {
        meterCompressor(0);
        return;
    }
    // A ratio below 1 counts as 1, which gives slope 0 and no reduction; 4 gives 0.75.
    const float slope = 1.0f - 1.0f / std::max(1.0f, c.ratio);
    // Ratio 4 at -18 dB gives about 6.1 dB of make-up.
    const float makeUp = finiteDbGain(-0.45f * slope * c.threshold);
    for (int i = 0; i < n; ++i) {
        float &l = bus[2 * i], &r = bus[2 * i + 1];
        // The louder channel sets one gain for both, which keeps the stereo balance. The small
        // offset keeps fastLog2() off zero: silence reads as about -180 dB.
        float level = kDbPerOctave * fastLog2(std::max(std::fabs(l), std::fabs(r)) + 1e-9f);
        float target = targetReduction(slope, level - c.threshold);
        float factor = target > c.reduction ? c.attack : c.release;
        c.reduction += (target - c.reduction) * (1.0f - factor);
        float gain = fastExp2(-c.reduction / kDbPerOctave) * makeUp;
        l += (l * gain - l) * c.gate;
        r += (r * gain - r) * c.gate;
    }
    // The meter takes hundredths of a dB: 3.25 dB is sent as 325.
    meterCompressor(satInt(c.reduction * 100.0f));
}

}  // namespace se
