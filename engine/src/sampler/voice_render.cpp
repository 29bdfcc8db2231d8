// render_part_voices: the audio half of the sampler. Per block: the part's
// vibrato and half-pedal damping, each voice's modulation, then each voice in
// two passes. The first, here, reads its frames with loops and cubic
// interpolation and works out its gain per frame (envelope, damping,
// modulation, pan): stretches that meet no loop end, sample end or envelope
// stage change run in bulk, several frames at a time (voice_kernels.cpp)
// and the rest frame by frame. A voice without filter is then done: its
// frames went weighed straight into the part's buffer. A filtered one waits
// for the second pass (voice_mix.cpp), which runs the voice filters and the
// mix for groups of voices side by side.
#include <algorithm>
#include <cmath>

#include "sampler/part.h"
#include "sampler/voice_kernels.h"
#include "sampler/voice_mix.h"

namespace se {
namespace {

constexpr double kVibratoHz = 5.4;

float wrapPhase(float phase) { return phase - std::floor(phase); }

// exp(-5b/x), taken as 0 for times of 1 ms or less.
float envelopeFactor(float b, float seconds) { return seconds <= 0.001f ? 0.0f : std::exp(-5.0f * b / seconds); }

// One block of a pitch or filter envelope (stages 0 attack, 1 decay, 2
// release); returns its level.
float advanceEnvelope(int32_t &stage, float &level, bool released, float b, float attack, float decay, float sustainPct,
                      float release) {
    if (released) stage = 2;
    switch (stage) {
    case 0:
        level += b / std::max(attack, 0.001f);
        if (level >= 1.0f) {
            level = 1.0f;
            stage = 1;
        }
        break;
    case 1: level = (level - sustainPct / 100.0f) * envelopeFactor(b, decay) + sustainPct / 100.0f; break;
    default: level *= envelopeFactor(b, release); break;
    }
    return level;
}

// An LFO's value when it runs (depth, rate and delay), advancing its phase.
float lfo(float &phase, float freq, float depth, float delay, double elapsed, float b) {
    if (depth == 0 || !(freq > 0) || !(delay <= elapsed)) return 0.0f;
    float value = depth * sine(phase);
    phase = wrapPhase(phase + freq * b);
    return value;
}

struct BlockGain {
    float from = 1.0f;
    float step = 0.0f;  // per frame
};

// Per-block modulation of a voice: adds pitch cents, redesigns a modulated
// filter and gives the modulation gain ramp across the block.
BlockGain modulate(const SePart &p, SeVoice &v, const SeRegion &r, double &cents, float b, int n) {
    if (!v.modulated) {
        v.modulationGain = 1.0f;
        return {};
    }
    const double elapsed = double(gRenderedFrames - v.startTime) / gRate;
    const bool released = v.released != 0;
    cents += lfo(v.pitchLfoPhase, r.pitchLfoFreq, r.pitchLfoDepth, r.pitchLfoDelay, elapsed, b);
    if (r.pegDepth != 0)
        cents += r.pegDepth * advanceEnvelope(v.pegStage, v.pegLevel, released, b, r.pegAttack, r.pegDecay,
                                              r.pegSustain, r.pegRelease);
    float target = controllerGain(p, r);
    float ampDb = lfo(v.ampLfoPhase, r.ampLfoFreq, r.ampLfoDepth, r.ampLfoDelay, elapsed, b);
    if (ampDb != 0) target *= std::pow(10.0f, ampDb / 20.0f);
    const float from = v.modulationGain;
    const float to = from + (target - from) / 8.0f;
    if (v.filterModulated) {
        float u = r.fegDepth != 0 ? r.fegDepth * advanceEnvelope(v.fegStage, v.fegLevel, released, b, r.fegAttack,
                                                                 r.fegDecay, r.fegSustain, r.fegRelease)
                                  : 0.0f;
        u += lfo(v.filterLfoPhase, r.filLfoFreq, r.filLfoDepth, r.filLfoDelay, elapsed, b);
        if (r.ccFil >= 0) {
            float offset = r.ccFilCents * ccValue(p, r.ccFil, r.ccFilIni) / 127.0f;
            v.cutoffOffset += (offset - v.cutoffOffset) / 4.0f;
            u += v.cutoffOffset;
        }
        float fc = std::clamp(v.baseCutoff * std::exp2(u / 1200.0f), 20.0f, 20000.0f);
        designBiquad(v.filter, v.filterType, fc, v.resonance);
    }
    v.modulationGain = to;
    return {from, (to - from) / n};
}

// Four frames around index i of channel c, with forward-loop wrapping and
// zero outside the sample.
template <int Ch>
float readChecked(const SeVoice &v, int64_t i, float t, int c) {
    const bool wrap = v.looping && v.loopType == kLoopForward;
    const int64_t loopEnd = static_cast<int64_t>(v.loopEnd);
    const int64_t loopLength = loopEnd - static_cast<int64_t>(v.loopStart);
    float x[4];
    for (int k = 0; k < 4; ++k) {
        int64_t idx = k == 0 ? std::max<int64_t>(i - 1, 0) : i + k - 1;
        if (wrap && idx >= loopEnd) idx -= loopLength;
        x[k] = idx >= 0 && idx < v.frames ? v.data[idx * Ch + c] : 0.0f;
    }
    float y;
    hermite(x[0], x[1], x[2], x[3], t, y);
    return y;
}

template <int Ch>
inline void readFrame(const SeVoice &v, double pos, float &left, float &right) {
    const int64_t i = static_cast<int64_t>(pos);
    const float t = static_cast<float>(pos - double(i));
    const int64_t limit = v.looping && v.loopType == kLoopForward ? static_cast<int64_t>(v.loopEnd) : v.frames;
    if (i >= 1 && i + 2 < limit) {
        const int16_t *s = v.data + (i - 1) * Ch;
        hermite<float>(s[0], s[Ch], s[2 * Ch], s[3 * Ch], t, left);
        if (Ch == 2)
            hermite<float>(s[1], s[Ch + 1], s[2 * Ch + 1], s[3 * Ch + 1], t, right);
        else
            right = left;
        return;
    }
    left = readChecked<Ch>(v, i, t, 0);
    right = Ch == 2 ? readChecked<Ch>(v, i, t, 1) : left;
}

// Moves the position by one frame's step through the voice's loop; false
// when a voice without loop has reached its end.
inline bool advancePosition(SeVoice &v, double step) {
    double pos = v.position + step * v.direction;
    if (!v.looping) {
        v.position = pos;
        return pos < v.end - 1.0;
    }
    const double start = v.loopStart, end = v.loopEnd;
    if (v.loopType == kLoopForward) {
        if (pos >= end) {
            const double length = end - start;
            pos -= length;
            if (pos >= end) pos = start + std::fmod(pos - start, length);
        }
    } else if (v.direction > 0) {
        if (pos >= end - 1.0) {
            v.direction = -1.0;
            pos = std::max(2.0 * (end - 1.0) - pos, start);
        }
    } else if (pos <= start) {
        if (v.loopType == kLoopAlternate) {
            v.direction = 1.0;
            pos = std::min(2.0 * start - pos, end - 1.0);
        } else {
            pos += end - 1.0 - start;
            if (pos <= start) pos = end - 1.0;
        }
    }
    v.position = pos;
    return true;
}

// How many of `left` frames the envelope can run from here with no stage
// change or release countdown falling due (a delay takes none: it reads
// nothing and has a path of its own).
int envelopeRoom(const SeVoice &v, int left) {
    if (v.releaseCountdown > 0) left = std::min(left, v.releaseCountdown - 1);
    switch (v.stage) {
    case kAttack: {
        // One frame of margin: the per-frame path sums the climb, the steady
        // one multiplies it out.
        const float frames = (1.0f - v.level) / v.attackStep - 1.0f;
        return frames >= float(left) ? left : frames >= 1.0f ? static_cast<int>(frames) : 0;
    }
    case kHold: return std::min(left, v.stageCounter - 1);
    case kDecay:
    case kRelease: return left;
    default: return 0;
    }
}

// How many frames from here can take the steady path: the envelope's room,
// with every read and move well inside the sample and the loop, so no bound,
// wrap or turn is met.
int steadyFrames(const SeVoice &v, double step, int left) {
    left = envelopeRoom(v, left);
    if (left < 1) return 0;
    const bool forwardLoop = v.looping && v.loopType == kLoopForward;
    const double readLimit = (forwardLoop ? v.loopEnd : double(v.frames)) - 2.0;
    const double pos = v.position;
    if (!(pos >= 1.0 && pos < readLimit) || !(step > 0.0)) return 0;
    double room;
    if (v.direction > 0) {
        double bound = !v.looping ? v.end - 1.0 : forwardLoop ? v.loopEnd : v.loopEnd - 1.0;
        room = std::min(bound, readLimit) - pos;
    } else {
        room = pos - std::max(v.loopStart, 1.0);
    }
    // One frame of margin covers rounding between the product and the sum;
    // the fixed-point positions stray from the exact ones by less than a
    // unit of their last bit per frame, which matters for tiny steps.
    const double stride = step + 1.0 / kFixedOne;
    if (room >= (left + 1.0) * stride) return left;
    double frames = room / stride - 1.0;
    if (!(frames >= 1.0)) return 0;
    return frames < left ? static_cast<int>(frames) : left;
}

enum FrameResult { kGoesOn, kLastFrame, kEnded };

// One frame on the general path: envelope stages, damping, the release
// countdown, a checked read and a move through the loop. kLastFrame: the
// frame sounded and the voice ends; kEnded: it ends without this frame.
template <int Ch>
FrameResult stepFrame(SeVoice &v, const SeRegion &r, float *x, float *g, double step, float damping, float mod) {
    x[0] = x[1] = g[0] = g[1] = 0.0f;
    bool last = false;
    switch (v.stage) {
    case kDelay:
        if (v.stageCounter-- > 1) return kGoesOn;
        v.stage = kAttack;
        break;
    case kAttack:
        v.level += v.attackStep;
        if (v.level >= 1.0f) {
            v.level = 1.0f;
            if (r.hold > 0) {
                v.stage = kHold;
                v.stageCounter = satInt(r.hold * gRate);
            } else {
                v.stage = kDecay;
            }
        }
        break;
    case kHold:
        if (v.stageCounter-- <= 1) v.stage = kDecay;
        break;
    case kDecay:
        if (v.decayFactor < 1.0f) v.level = v.decayFactor * (v.level - v.sustainLevel) + v.sustainLevel;
        break;
    default:
        v.level *= v.releaseFactor;
        last = v.level < kSilent;
        break;
    }
    if (damping < 1.0f) {
        v.damperGain *= damping;
        last = last || v.damperGain < kSilent;
    }
    if (v.releaseCountdown > 0 && --v.releaseCountdown == 0) releaseVoice(v, std::max(r.release, 0.4f));

    if (!(v.position >= 0.0 && v.position < v.frames)) return kEnded;
    readFrame<Ch>(v, v.position, x[0], x[1]);
    x[0] *= kReadScale;
    x[1] *= kReadScale;
    const float gain = v.level * v.damperGain * mod / kReadScale;
    g[0] = gain * v.gainLeft;
    g[1] = gain * v.gainRight;
    return last || !advancePosition(v, step) ? kLastFrame : kGoesOn;
}

// Frames from .. to-1 of a voice's block play nothing.
void silence(VoiceFrames &f, int from, int to) {
    std::fill(f.x + 2 * from, f.x + 2 * to, 0.0f);
    std::fill(f.g + 2 * from, f.g + 2 * to, 0.0f);
}

// A span of k frames from j on whose gains hold f's pair, read into f: the
// pair stands for the block's gains when the span is the whole block.
template <int Ch>
void holdSpan(SeVoice &v, VoiceFrames &f, int j, int k, int n, double step) {
    if (j == 0 && k == n)
        f.held = true;
    else
        spellPair(f, f.pair, j, j + k);
    (Ch == 2 ? steadyStereo : steadyMono)(v, f.x + 2 * j, k, step);
}

// First pass of a voice: its n frames, steady spans in bulk and the rest
// frame by frame; frames after its end are silent. With out, the frames go
// weighed by their gains straight into out, f holding only the gains;
// without, into f with their gains for the filters and the mix of a group.
// False when the voice ended in this block.
template <int Ch>
bool readVoice(SeVoice &v, const SeRegion &r, VoiceFrames &f, float *out, int n, double step, float damping,
               BlockGain mod) {
    int j = 0;
    bool alive = true;
    f.held = false;
    while (j < n && alive) {
        if (v.stage == kDelay && v.stageCounter > 1) {  // silent frames that neither read nor move
            const int k = std::min(n - j, v.stageCounter - 1);
            silence(f, j, j + k);
            v.stageCounter -= k;
            j += k;
            continue;
        }
        const int k = steadyFrames(v, step, n - j);
        if (k > 0 && steadyHeldGains(v, f.pair, k, damping, mod.from + mod.step * j, mod.step)) {
            if (out)
                (Ch == 2 ? steadyStereoHeld : steadyMonoHeld)(v, f.pair, out + 2 * j, k, step);
            else
                holdSpan<Ch>(v, f, j, k, n, step);
            j += k;
            continue;
        }
        if (k > 0) {
            float *g = f.g + 2 * j;
            const SpanEnd span = steadyGains(v, g, k, damping, mod.from + mod.step * j, mod.step);
            if (out)
                (Ch == 2 ? steadyStereoInto : steadyMonoInto)(v, g, out + 2 * j, span.frames, step);
            else
                (Ch == 2 ? steadyStereo : steadyMono)(v, f.x + 2 * j, span.frames, step);
            j += span.frames;
            alive = !span.ended;
            continue;
        }
        const FrameResult result =
            stepFrame<Ch>(v, r, f.x + 2 * j, f.g + 2 * j, step, damping, mod.from + mod.step * j);
        if (out) {
            out[2 * j] += f.x[2 * j] * f.g[2 * j];
            out[2 * j + 1] += f.x[2 * j + 1] * f.g[2 * j + 1];
        }
        if (result != kEnded) ++j;
        alive = result == kGoesOn;
    }
    if (!out && j < n) silence(f, j, n);
    return alive;
}

// The half-pedal damping factor of this block (1: no damping).
float dampingFactor(const SePart &p) {
    if (!p.pedalDown || !p.pedalEnabled || !(p.pedalLevel < 0.9f)) return 1.0f;
    float d = (p.pedalLevel - 0.1f) / 0.8f;
    float k = d < 0 ? 1.0f : std::pow(60.0f, std::min(d, 1.0f));
    float seconds = std::max(p.releaseTime, 0.05f) * k;
    return std::exp(-5.3f / (seconds * gRate));
}

bool dampingApplies(const SePart &p, const SeVoice &v) {
    if (v.released || v.noise || v.oneShot || !validKey(v.note)) return false;
    return p.notes[v.note].held && p.notes[v.note].pedalHeld;
}

}  // namespace

void renderNoiseVoices(SePart &p, float *buf, int n) {
    const float rampStep = 1.0f / (0.002f * gRate);
    for (SeNoiseVoice &nv : p.noiseVoices) {
        if (!nv.active) continue;
        for (int j = 0; j < n; ++j) {
            uint32_t s = nv.noise;
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            nv.noise = s;
            float x = static_cast<float>(static_cast<int32_t>(s)) * (1.0f / 2147483648.0f);
            if (nv.ramp < 1.0f) nv.ramp = std::min(1.0f, nv.ramp + rampStep);
            float low = biquadStep(nv.lowpass, x, nv.lowpassState[0], nv.lowpassState[2]);
            float band = biquadStep(nv.bandpass, x, nv.bandpassState[0], nv.bandpassState[2]);
            float out = (band * nv.slowGain + 2.0f * low * nv.fastGain) * nv.level * nv.ramp;
            buf[2 * j] += out;
            buf[2 * j + 1] += out;
            nv.fastGain *= nv.fastFactor;
            nv.slowGain *= nv.slowFactor;
        }
        if (nv.slowGain < 1e-4f) nv.active = 0;
    }
}

namespace {

// The sampled voices of one block of at most kSubBlock frames.
void renderPartBlock(SePart &p, float *buf, int n) {
    const float b = static_cast<float>(n) / gRate;
    const float phaseStep = static_cast<float>(n * kVibratoHz / gRate);
    if (p.voiceCount < 1) {
        p.vibratoPhase = wrapPhase(p.vibratoPhase + phaseStep);
        return;
    }
    const float depth = p.wheelVibrato * 45.0f + p.vibratoDepth * 0.5f;
    const float vibrato = depth > 0.01f ? depth * sine(p.vibratoPhase) : 0.0f;
    p.vibratoPhase = wrapPhase(p.vibratoPhase + phaseStep);
    const float damping = dampingFactor(p);

    // Filtered voices wait in a group so their filters run side by side; the
    // others go straight into buf.
    VoiceGroup filtered;
    GroupSums sums;
    VoiceFrames gains;
    // Voices of one instrument without modulation share their pitch offset:
    // its factor is worked out once.
    struct {
        double cents, factor;
    } pitch{0.0, 1.0};
    for (SeVoice &v : p.voices) {
        if (!v.active) continue;
        const SeRegion &r = *v.region;
        double cents = double(vibrato) + p.tuning + p.detune + sharedRead(v.instrument->tune);
        BlockGain mod = modulate(p, v, r, cents, b, n);
        if (cents != pitch.cents) pitch = {cents, std::exp2(cents / 1200.0)};
        const double step = v.increment * pitch.factor;
        const float c = damping < 1.0f && dampingApplies(p, v) ? damping : 1.0f;
        const bool grouped = v.filterOn != 0;
        VoiceFrames &f = grouped ? filtered.frames[filtered.count] : gains;
        float *out = grouped ? nullptr : buf;
        const bool alive =
            v.channels == 2 ? readVoice<2>(v, r, f, out, n, step, c, mod) : readVoice<1>(v, r, f, out, n, step, c, mod);
        if (grouped) filtered.voices[filtered.count++] = &v;
        if (!alive) endVoice(p, v);
        if (filtered.count == kGroupVoices) mixGroup(filtered, sums, n);
    }
    if (filtered.count > 0) mixGroup(filtered, sums, n);
    addGroupSums(sums, buf, n);
}

}  // namespace

void renderPartVoices(int part, float *buf, int n) noexcept {
    SePart &p = gParts[part];
    if (p.noiseEnabled) renderNoiseVoices(p, buf, n);
    for (int done = 0; done < n; done += kSubBlock) renderPartBlock(p, buf + 2 * done, std::min(kSubBlock, n - done));
}

}  // namespace se
