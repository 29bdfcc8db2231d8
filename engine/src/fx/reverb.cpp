/*
 * Diffuses each input channel through a pre-delay and two all-pass sections, feeds the result into
 * eight cross-coupled delay lines and mixes their output onto the bus. Setters store values, and a
 * new type or decay marks the state dirty, so the next process call rebuilds lengths and feedback
 * before any audio. Write positions are shared by all buffers of a kind and advance once per
 * frame, after both channels are diffused. When switched off, the input fades out but the network
 * keeps running until its tail is silent; then the buffers are cleared and later calls return
 * early.
 */
#include "fx/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fx/stage.h"
#include "orvalis_engine.h"

namespace se {
namespace {

constexpr int kLines = 8;
constexpr int kLineSize = 8192;  // power of two
constexpr int kLineMask = kLineSize - 1;
constexpr int kAllPassSize = 512;
constexpr int kAllPassMask = kAllPassSize - 1;
constexpr int kAllPassDelay[2] = {113, 337};
constexpr float kAllPassGain = 0.6f;
constexpr int kBaseLength[kLines] = {1087, 1283, 1511, 1777, 2083, 2437, 2857, 3347};
constexpr float kSilent = 0.00001f;

struct RoomType {
    // size scales the line lengths, preDelay is in seconds, and damping is a low-pass step where
    // higher means brighter.
    float size, preDelay, damping;
};
constexpr RoomType kTypes[4] = {
    {0.32f, 0.002f, 0.55f}, {0.58f, 0.008f, 0.70f}, {1.00f, 0.022f, 0.80f}, {1.55f, 0.045f, 0.62f}};

struct Reverb {
    // settings
    bool on = false;
    int type = 2;
    float decay = 2.8f;
    float mix = 34;
    bool chorale = true;
    float wheel = 0;
    bool dirty = true;
    // running state
    bool initialised = false;
    int length[kLines] = {}, previousLength[kLines] = {};
    float feedback[kLines] = {};
    float damp[kLines] = {};
    float damping = 0;
    float crossfade = 1;
    int write = 0;
    int preWrite = 0, preLength = 1;
    int allPassPos = 0;
    double choralePhase = 0;
    // wetA ducks the dry signal, wetB scales the network's output and input fades what enters it;
    // they are separate so that the tail can outlast the switch.
    float wetA = 0, wetB = 0, input = 0;
    float gateStep = 0;
};

struct ReverbBuffers {
    float line[kLines][kLineSize];
    float pre[2][kLineSize];
    float allPass[2][2][kAllPassSize];  // [channel][section]
};

Reverb gRev;
ReverbBuffers gBuf;

void setupReverb() {
    Reverb &v = gRev;
    const RoomType &p = kTypes[clampInt(v.type, 0, 3)];
    int lengths[kLines];
    bool changed = false;
    for (int j = 0; j < kLines; ++j) {
        // Base lengths count samples at 48000 Hz: the last type stretches 3347 to 5187. The limits
        // leave room for the 9 sample swing and the interpolated neighbour at both ends.
        lengths[j] = clampInt(satInt(std::floor(kBaseLength[j] * p.size * gRate / 48000.0f)), 32, 8128);
        changed |= lengths[j] != v.length[j];
    }
    // The first setup has no earlier lengths to fade from.
    if (!v.initialised) {
        v.crossfade = 1;
        v.initialised = true;
    } else if (changed) {
        // The old lengths must be saved before they are overwritten below. A change of decay alone
        // leaves the lengths equal and starts no fade.
        std::memcpy(v.previousLength, v.length, sizeof v.length);
        v.crossfade = 0;
    }
    std::memcpy(v.length, lengths, sizeof lengths);
    const float decay = clampf(v.decay, 0.1f, 12.0f);
    for (int j = 0; j < kLines; ++j) v.feedback[j] = std::pow(10.0f, -3.0f * v.length[j] / (decay * gRate));
    v.damping = clampf(p.damping, 0.05f, 0.98f);
    v.preLength = clampInt(satInt(std::floor(gRate * p.preDelay)), 1, 8000);
    v.dirty = false;
}

// Schroeder all-pass section of one channel.
float allPass(float *buf, int delay, float in) {
    // The position is shared by four sections, so it may only move once all of them have run for
    // the frame.
    float delayed = buf[(gRev.allPassPos - delay) & kAllPassMask];
    float out = delayed - kAllPassGain * in;
    buf[gRev.allPassPos] = in + kAllPassGain * out;
    return out;
}

// Pre-delay and two all-pass sections: the diffused input of one channel.
float diffuse(int ch, float in) {
    Reverb &v = gRev;
    gBuf.pre[ch][v.preWrite] = in;
    float x = gBuf.pre[ch][(v.preWrite - v.preLength) & kLineMask];
    for (int s = 0; s < 2; ++s) x = allPass(gBuf.allPass[ch][s], kAllPassDelay[s], x);
    return x;
}

float readLine(const float *line, float delay) {
    float pos = static_cast<float>(gRev.write) - delay;
    // Wraps a read before the buffer's start: write 10 and delay 100.5 give -90.5, then 8101.5,
    // halfway between slots 8101 and 8102.
    if (pos < 0) pos += kLineSize;
    int i = static_cast<int>(pos);
    float frac = pos - static_cast<float>(i);
    float a = line[i & kLineMask], b = line[(i + 1) & kLineMask];
    return a + (b - a) * frac;
}

void clearBuffers() {
    std::memset(&gBuf, 0, sizeof gBuf);
    std::memset(gRev.damp, 0, sizeof gRev.damp);
    // wetB is held while the reverb is off, so zeroing it here is what lets reverbProcess skip the
    // stage.
    gRev.wetB = 0;
}

// The chorale's swing of each line's delay in samples, at a phase: the odd
// lines swing, each a little later than the one before.
void choraleSwing(double phase, float *mod) {
    for (int j = 0; j < kLines; ++j) mod[j] = gRev.chorale && (j & 1) ? 9.0f * sine(phase + j / 8.0) : 0.0f;
}

// One frame of the network, the lines' delays swung by mod; returns the wet
// pair.
void networkFrame(float dl, float dr, const float *mod, float &outL, float &outR) {
    Reverb &v = gRev;
    float y[kLines];
    float sum = 0;
    for (int j = 0; j < kLines; ++j) {
        float read = readLine(gBuf.line[j], static_cast<float>(v.length[j]) + mod[j]);
        if (v.crossfade < 1.0f) {
            float old = readLine(gBuf.line[j], static_cast<float>(v.previousLength[j]) + mod[j]);
            // Both taps read the same line, so a new length fades in without a jump in the read
            // position.
            read = old + (read - old) * v.crossfade;
        }
        v.damp[j] += (read - v.damp[j]) * v.damping;
        y[j] = v.damp[j] * v.feedback[j];
        sum += y[j];
    }
    // Householder reflection: every line feeds every other.
    const float s = sum / 4.0f;
    // A quarter of the sum is 2/8 of it, which makes the reflection keep the total energy: eight
    // ones become eight minus ones. Decay thus comes from feedback and damping alone. The left
    // input enters the even lines, the right the odd.
    for (int j = 0; j < kLines; ++j) gBuf.line[j][v.write] = y[j] - s + 0.5f * ((j & 1) ? dr : dl);
    v.write = (v.write + 1) & kLineMask;
    // The two sign patterns are orthogonal, so left and right get different mixtures of the same
    // lines.
    outL = y[0] - y[1] + y[2] - y[3] + y[4] - y[5] + y[6] - y[7];
    outR = y[0] + y[1] - y[2] - y[3] + y[4] + y[5] - y[6] - y[7];
}

}  // namespace

void reverbInit() noexcept {
    gRev = Reverb{};
    clearBuffers();
    gRev.gateStep = smoothingStep(0.03f);
    setupReverb();
}

void reverbSet(int id, float value) noexcept {
    Reverb &v = gRev;
    switch (id) {
    case SE_PARAM_REV_ON: v.on = isSwitchOn(value); break;
    case SE_PARAM_REV_TYPE:
        v.type = satInt(value);
        v.dirty = true;
        break;
    case SE_PARAM_REV_DECAY:
        v.decay = value;
        v.dirty = true;
        break;
    case SE_PARAM_REV_MIX: v.mix = value; break;
    case SE_PARAM_REV_CHORALE: v.chorale = isSwitchOn(value); break;
    default: break;
    }
}

void reverbSetWheel(float amount) noexcept { gRev.wheel = amount; }

void reverbProcess(float *bus, int n) noexcept {
    Reverb &v = gRev;
    if (v.dirty) setupReverb();
    // The wheel adds to the mix: 34 percent with the wheel at 0.5 gives 0.34 + 0.225 = 0.565.
    const float wet = v.on ? clampf(v.mix / 100.0f + v.wheel * 0.45f, 0.0f, 1.0f) : 0.0f;
    approach(v.wetA, wet, v.gateStep);
    // Not lowered when switched off, so the tail rings out at its own level.
    if (v.on) approach(v.wetB, wet, v.gateStep);
    approach(v.input, onOff(v.on), v.gateStep);
    if (!v.on && v.wetA < kGateFloor && v.wetB < kGateFloor) return;

    const float dryGain = 1.0f - 0.35f * v.wetA;
    const float wetGain = 0.7f * v.wetB;
    // A change of lengths fades over 50 ms, which is 2400 frames at 48000 Hz.
    const float crossfadeStep = 1.0f / (0.05f * gRate);
    // The chorale swings at 0.31 Hz: its delays are worked out at the ends
    // of the sub-block and followed in a straight line between.
    const double phaseStep = 0.31 / gRate;
    float mod[kLines], modEnd[kLines], modStep[kLines];
    choraleSwing(v.choralePhase, mod);
    choraleSwing(v.choralePhase + n * phaseStep, modEnd);
    for (int j = 0; j < kLines; ++j) modStep[j] = (modEnd[j] - mod[j]) / n;
    float loudest = 0;
    for (int i = 0; i < n; ++i) {
        float &l = bus[2 * i], &r = bus[2 * i + 1];
        float dl = diffuse(0, l * v.input), dr = diffuse(1, r * v.input);
        v.preWrite = (v.preWrite + 1) & kLineMask;
        v.allPassPos = (v.allPassPos + 1) & kAllPassMask;
        float outL, outR;
        networkFrame(dl, dr, mod, outL, outR);
        for (int j = 0; j < kLines; ++j) mod[j] += modStep[j];
        loudest = std::max(loudest, std::max(std::fabs(outL), std::fabs(outR)));
        l = l * dryGain + wetGain * outL;
        r = r * dryGain + wetGain * outR;
        v.choralePhase += phaseStep;
        v.choralePhase -= std::floor(v.choralePhase);
        if (v.crossfade < 1.0f) v.crossfade = std::min(1.0f, v.crossfade + crossfadeStep);
    }
    // Waits for a whole block below the threshold, so a tail is not cut off while still audible.
    if (!v.on && loudest < kSilent) clearBuffers();
}

}  // namespace se
