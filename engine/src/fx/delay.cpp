#include "fx/delay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fx/stage.h"
#include "orvalis_engine.h"

namespace se {
namespace {

constexpr int kLineSize = 262144;  // power of two
constexpr int kLineMask = kLineSize - 1;
constexpr float kBeats[8] = {2.0f, 1.5f, 1.0f, 0.75f, 2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f};
constexpr float kWowDepth = 0.0012f;  // seconds
constexpr float kSilent = 0.00001f;

struct Delay {
    // settings
    bool on = false;
    bool ping = true;
    bool tape = true;
    float time = 3;
    float feedback = 42;
    float mix = 28;
    float tempo = 124;
    // running state
    int write = 0;
    // Samples written since the lines were last cleared: older slots read as
    // silence, so clearing never has to touch the megabytes of the lines.
    int valid = 0;
    double smoothedTime = 0;  // float would stall tens of samples short of long times
    double wowPhase = 0;
    float low[2] = {0, 0}, low2[2] = {0, 0};
    float wetA = 0, wetB = 0, input = 0;
    float gateStep = 0;
};

Delay gDelay;
float *gLines[2] = {nullptr, nullptr};  // allocated once, kept for the life of the library

// Target delay in samples, within what the lines hold at this rate.
double targetSamples() {
    int i = clampInt(satInt(std::floor(gDelay.time + 0.5f)), 0, 7);
    float seconds = 60.0f / std::max(20.0f, gDelay.tempo) * kBeats[i];
    seconds = clampf(seconds, 0.02f, 5.0f);
    double longest = kLineSize - 2 - static_cast<double>(kWowDepth) * gRate;
    return std::min(static_cast<double>(seconds) * gRate, longest);
}

float lineAt(const float *line, int distance) {
    return distance <= gDelay.valid ? line[(gDelay.write - distance) & kLineMask] : 0.0f;
}

// Linear interpolation `delay` samples back from the write position.
float readLine(const float *line, double delay) {
    int whole = static_cast<int>(delay);
    float frac = static_cast<float>(delay - whole);
    float newer = lineAt(line, whole), older = lineAt(line, whole + 1);
    return newer + (older - newer) * frac;
}

// The tape's wow in samples at a phase.
double tapeWow(double phase) { return sine(phase) * kWowDepth * gRate; }

float tapeShape(float v) { return softClip(1.3f * v) * 0.77f; }

void clearLines() {
    gDelay.valid = 0;
    for (int ch = 0; ch < 2; ++ch) gDelay.low[ch] = gDelay.low2[ch] = 0;
    gDelay.wetB = 0;
}

}  // namespace

void delayInit() noexcept {
    gDelay = Delay{};
    gDelay.smoothedTime = 0.3 * gRate;
    gDelay.gateStep = smoothingStep(0.02f);
    for (float *&line : gLines)
        if (!line) line = static_cast<float *>(std::calloc(kLineSize, sizeof(float)));
}

void delaySet(int id, float value) noexcept {
    switch (id) {
    case SE_PARAM_FX2_ON: gDelay.on = isSwitchOn(value); break;
    case SE_PARAM_FX2_TIME: gDelay.time = value; break;
    case SE_PARAM_FX2_FB: gDelay.feedback = value; break;
    case SE_PARAM_FX2_MIX: gDelay.mix = value; break;
    case SE_PARAM_FX2_PING: gDelay.ping = isSwitchOn(value); break;
    case SE_PARAM_FX2_TAPE: gDelay.tape = isSwitchOn(value); break;
    default: break;
    }
}

void delaySetTempo(float bpm) noexcept { gDelay.tempo = bpm; }

void delayProcess(float *bus, int n) noexcept {
    Delay &d = gDelay;
    float *left = gLines[0], *right = gLines[1];
    if (!left || !right) return;
    const float mix = d.mix / 100.0f;
    approach(d.wetA, d.on ? mix : 0.0f, d.gateStep);
    if (d.on) approach(d.wetB, mix, d.gateStep);
    approach(d.input, onOff(d.on), d.gateStep);
    if (!d.on && d.wetA < kGateFloor && d.wetB < kGateFloor) return;

    const double target = targetSamples();
    const float fb = clampf(d.feedback / 100.0f, 0.0f, 0.92f);
    const float cLow = 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * (d.tape ? 2600.0f : 13000.0f) / gRate);
    const float cHigh = 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * (d.tape ? 160.0f : 20.0f) / gRate);
    const float spread = d.ping ? 0.85f : 0.0f;
    const PanGains panL = equalPowerPan(-spread), panR = equalPowerPan(spread);
    const float dryGain = 1.0f - 0.35f * d.wetA;
    // The tape's wow swings at 0.45 Hz: worked out at the ends of the
    // sub-block and followed in a straight line between.
    const double wowStep = 0.45 / gRate;
    const double wowFrom = d.tape ? tapeWow(d.wowPhase + wowStep) : 0.0;
    const double wowTo = d.tape ? tapeWow(d.wowPhase + n * wowStep) : 0.0;
    const double wowSlope = n > 1 ? (wowTo - wowFrom) / (n - 1) : 0.0;
    if (d.tape) {
        d.wowPhase += n * wowStep;
        d.wowPhase -= std::floor(d.wowPhase);
    }
    float loudest = 0;
    for (int i = 0; i < n; ++i) {
        d.smoothedTime += (target - d.smoothedTime) * 0.0004;
        const double delay = d.smoothedTime + wowFrom + wowSlope * i;
        float read[2] = {readLine(left, delay), readLine(right, delay)};
        float tap[2];
        for (int ch = 0; ch < 2; ++ch) {
            d.low[ch] += (read[ch] - d.low[ch]) * cLow;
            d.low2[ch] += (d.low[ch] - d.low2[ch]) * cHigh;
            tap[ch] = d.low[ch] - d.low2[ch];
            loudest = std::max(loudest, std::fabs(tap[ch]));
        }
        float &l = bus[2 * i], &r = bus[2 * i + 1];
        // The taps cross over so the echoes alternate between the lines.
        float m = (l + r) * 0.5f * d.input;
        float toLeft = m + fb * tap[1], toRight = fb * tap[0];
        if (d.tape) {
            toLeft = tapeShape(toLeft);
            toRight = tapeShape(toRight);
        }
        left[d.write] = toLeft;
        right[d.write] = toRight;
        d.write = (d.write + 1) & kLineMask;
        if (d.valid < kLineSize) ++d.valid;
        l = l * dryGain + d.wetB * (tap[0] * panL.left + tap[1] * panR.left);
        r = r * dryGain + d.wetB * (tap[0] * panL.right + tap[1] * panR.right);
    }
    if (!d.on && loudest < kSilent) clearLines();
}

}  // namespace se
