// Tonewheel organ, audio half: drawbar wavetables, voices, percussion, click,
// drive and the rotary speaker.
#include <cmath>
#include <cstring>

#include "organ.h"
#include "organ_state.h"

namespace se {
namespace {

// Harmonic of the 16' fundamental that each drawbar adds.
constexpr int kDrawbarHarmonic[kDrawbars] = {1, 3, 2, 4, 6, 8, 10, 12, 16};
// Highest harmonic each table may hold.
constexpr int kTableTopHarmonic[kOrganTables] = {16, 12, 10, 8, 6, 4, 2};

constexpr float kLevel = 0.07f;  // organ sum before drive
// About -66 dB. The fades are exponential and approach 0 without a definite end, so this level
// decides when a voice or a generator counts as finished.
constexpr float kSilent = 0.0005f;

void renderVoices(float *mono, int n) {
    for (ToneWheelVoice &v : gOrgan.voices) {
        if (!v.active) continue;
        const float *t = gOrgan.tables[v.table];
        // The ratio is applied at render time, so a tuning change also reaches notes that are
        // already sounding.
        float step = v.phaseStep * gOrgan.pitchRatio;
        float phase = v.phase, amp = v.amp;
        for (int i = 0; i < n; ++i) {
            amp += (v.ampTarget - amp) * v.ampCoef;
            mono[i] += tableRead(t, phase) * amp;
            phase += step;
            wrapPhase(phase);
        }
        v.phase = phase;
        v.amp = amp;
        // The released test matters: a new voice starts at amp 0 and would otherwise be at risk of
        // being freed during its attack. From full level, a release with a 12 ms time constant
        // gets here after about 7.6 of them, some 91 ms.
        if (v.released && amp < kSilent) {
            v.active = 0;
            sharedAdd(gOrgan.activeVoices, -1);
        }
    }
}

float percussionSample() {
    if (gOrgan.percAmp <= kSilent) return 0.0f;
    float s = sine(gOrgan.percPhase) * gOrgan.percAmp;
    gOrgan.percPhase += gOrgan.percStep * gOrgan.pitchRatio;
    wrapPhase(gOrgan.percPhase);
    gOrgan.percAmp *= gOrgan.percDecay;
    return s;
}

float clickSample() {
    if (gOrgan.clickAmp <= kSilent) return 0.0f;
    float u = static_cast<float>(nextRandom() >> 8) * (1.0f / 16777216.0f);
    float s = (2.0f * u - 1.0f) * gOrgan.clickAmp;
    // The decay is per sample, not per second. From 0.125 the noise burst passes the silence level
    // after about 365 samples, 7.6 ms at 48000 Hz.
    gOrgan.clickAmp *= 0.985f;
    return s;
}

// Speeds approach their targets faster when spinning up than when slowing down.
void moveRotors() {
    auto approach = [](float &speed, float target, float upSeconds, float downSeconds) {
        // k is the share of the gap to the target that remains after this call, so moveRotors must
        // run once per sub-block to keep the spin times right.
        float k = blockCoef(speed < target ? upSeconds : downSeconds);
        speed += (target - speed) * (1.0f - k);
    };
    approach(gOrgan.hornSpeed, gOrgan.hornTarget, 0.3f, 0.5f);
    approach(gOrgan.drumSpeed, gOrgan.drumTarget, 1.4f, 1.9f);
}

// Constant-power pan: p in -1..1 to left and right gains (1 and 1 at centre).
void panGains(float p, float &left, float &right) {
    p = std::fmax(-1.0f, std::fmin(1.0f, p));
    // Phases are in cycles, so a runs from 0 to 0.25, a quarter turn. At p = -1 the left gain is
    // 1.414 and the right 0; at p = 0 both sines are 0.707 and both gains 1.
    float a = (p + 1.0f) * 0.125f;
    left = static_cast<float>(M_SQRT2) * sine(a + 0.25f);
    right = static_cast<float>(M_SQRT2) * sine(a);
}

float hornDelayRead(float delay) {
    float pos = static_cast<float>(gOrgan.hornWrite) - delay;
    // One wrap is enough because the delay stays shorter than the buffer: at 192000 Hz the
    // longest, 4.7 ms, is about 902 of the 2048 frames. The masks below need that length to be a
    // power of two.
    if (pos < 0.0f) pos += kHornDelay;
    int i = static_cast<int>(pos);
    float frac = pos - static_cast<float>(i);
    float a = gOrgan.hornDelay[i & (kHornDelay - 1)];
    float b = gOrgan.hornDelay[(i + 1) & (kHornDelay - 1)];
    return a + (b - a) * frac;
}

}  // namespace

void buildOrganWavetables() noexcept {
    std::memset(gOrgan.tables, 0, sizeof gOrgan.tables);
    for (int t = 0; t < kOrganTables; ++t) {
        for (int d = 0; d < kDrawbars; ++d) {
            float level = gOrgan.drawbars[d];
            int h = kDrawbarHarmonic[d];
            // A drawbar below 0.5 is off, and the negated test also skips a NaN. Harmonics above
            // the table's top are left out so that high notes do not alias.
            if (!(level >= 0.5f) || h > kTableTopHarmonic[t]) continue;
            float g = finiteDbGain((level - 8.0f) * 3.0f);  // 3 dB per step
            // Stepping through the sine h points at a time gives harmonic h. At k = kSineSize the
            // index wraps to 0, which makes the guard point equal to the first one for
            // interpolation.
            for (int k = 0; k <= kSineSize; ++k) gOrgan.tables[t][k] += g * gSine[(h * k) % kSineSize];
        }
    }
    gOrgan.tablesDirty = false;
}

void organRender(float *buf, int n) noexcept {
    if (gOrgan.tablesDirty) buildOrganWavetables();
    // Holds one sub-block, so n must not exceed kSubBlock.
    float mono[kSubBlock] = {};
    renderVoices(mono, n);

    moveRotors();
    float hornStep = gOrgan.hornSpeed / gRate, drumStep = gOrgan.drumSpeed / gRate;
    float b = 1.0f - std::exp(static_cast<float>(-2.0 * M_PI * 800.0) / gRate);
    float baseDelay = 0.004f * gRate, delayDepth = 0.0007f * gRate;

    for (int i = 0; i < n; ++i) {
        float x = mono[i] * kLevel;
        x += percussionSample() * kLevel;
        x += clickSample() * kLevel;
        float y = driveStage(x, gOrgan.driveGain, gOrgan.driveMakeup);

        // Two one-pole low-passes at 800 Hz in series feed the drum. The horn gets what remains
        // after subtraction, so the two bands add up to y again.
        gOrgan.lp1 += (y - gOrgan.lp1) * b;
        gOrgan.lp2 += (gOrgan.lp1 - gOrgan.lp2) * b;
        float drumIn = gOrgan.lp2, hornIn = y - gOrgan.lp2;

        float ph = gOrgan.hornPhase, pd = gOrgan.drumPhase;
        float hornSin = sine(ph);
        // The write comes before the read and the index moves on after both, so the delay is
        // counted from the current sample. Swinging it by 0.7 ms around 4 ms bends the pitch as
        // the horn turns.
        gOrgan.hornDelay[gOrgan.hornWrite] = hornIn;
        // The level runs a quarter turn ahead of the pan: loudest, 0.98, as the horn passes the
        // centre at phase 0, and softest, 0.26, half a turn later.
        float horn = hornDelayRead(baseDelay + delayDepth * hornSin) * (0.62f + 0.36f * sine(ph + 0.25f));
        float drum = drumIn * (0.75f + 0.24f * sine(pd + 0.25f));
        gOrgan.hornWrite = (gOrgan.hornWrite + 1) & (kHornDelay - 1);

        float hl, hr, dl, dr;
        panGains(hornSin * 0.75f, hl, hr);
        panGains(sine(pd) * 0.35f, dl, dr);
        buf[2 * i] += horn * hl + drum * dl;
        buf[2 * i + 1] += horn * hr + drum * dr;

        gOrgan.hornPhase += hornStep;
        gOrgan.drumPhase += drumStep;
        wrapPhase(gOrgan.hornPhase);
        wrapPhase(gOrgan.drumPhase);
    }
}

}  // namespace se
