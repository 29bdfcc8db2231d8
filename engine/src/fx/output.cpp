/*
 * Scales the bus by a smoothed master gain, limits it with one envelope shared by both channels
 * and reports the block's peaks.
 */
#include "fx/output.h"

#include <algorithm>
#include <cmath>

#include "fx/stage.h"
#include "meters.h"

namespace se {
namespace {

struct Output {
    float volumeDb = -2.4f;
    float gain = 0;
    float gainStep = 0;
    float envelope = 0;
    float release = 0;
};

Output gOut;

}  // namespace

void outputInit() noexcept {
    gOut = Output{};
    // Starts at the target, so the first block does not fade up from silence.
    gOut.gain = finiteDbGain(gOut.volumeDb);
    gOut.gainStep = smoothingStep(0.02f);
    gOut.release = 1.0f - std::exp(-1.0f / (0.08f * gRate));
}

void outputSetVolume(float db) noexcept { gOut.volumeDb = db; }

void outputProcess(float *bus, int n) noexcept {
    Output &o = gOut;
    approach(o.gain, finiteDbGain(o.volumeDb), o.gainStep);
    float peak[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        float a[2] = {bus[2 * i] * o.gain, bus[2 * i + 1] * o.gain};
        float p = std::max(std::fabs(a[0]), std::fabs(a[1]));
        // The envelope jumps up at once and only falls slowly, so it is not below the current peak
        // when the limit is taken: a peak of 1.78 gives a limit of 0.5 and leaves at 0.89.
        if (p > o.envelope)
            o.envelope = p;
        else
            o.envelope += (p - o.envelope) * o.release;
        float limit = o.envelope > kOutputCeiling ? kOutputCeiling / o.envelope : 1.0f;
        for (int ch = 0; ch < 2; ++ch) {
            float y = std::clamp(a[ch] * limit, -1.0f, 1.0f);
            bus[2 * i + ch] = y;
            peak[ch] = std::max(peak[ch], std::fabs(y));
        }
    }
    meterRaisePeaks(satInt(peak[0] * 100000.0f), satInt(peak[1] * 100000.0f));
}

}  // namespace se
