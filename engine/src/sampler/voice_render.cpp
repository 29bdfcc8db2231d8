// render_part_voices: the audio half of the sampler. Per block: the part's
// vibrato and half-pedal damping, each voice's modulation; per frame: the
// amplitude envelope, the sample read with loops and cubic interpolation,
// the voice filter and the mix into the part's buffer.
#include <algorithm>
#include <cmath>
#include <emmintrin.h>

#include "sampler/part.h"

namespace se {
namespace {

constexpr double kVibratoHz = 5.4;

float wrapPhase(float phase) { return phase - std::floor(phase); }

// exp(-5b/x), taken as 0 for times of 1 ms or less.
float envelopeFactor(float b, float seconds) { return seconds <= 0.001f ? 0.0f : std::exp(-5.0f * b / seconds); }

// One block of a pitch or filter envelope (stages 0 attack, 1 decay, 2
// release); returns its level.
float advanceEnvelope(int32_t &stage, float &level, bool released, float b, float attack, float decay,
                      float sustainPct, float release) {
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

inline float hermite(float xm1, float x0, float x1, float x2, float t) {
    float c1 = 0.5f * (x1 - xm1);
    float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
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
    return hermite(x[0], x[1], x[2], x[3], t);
}

template <int Ch>
inline void readFrame(const SeVoice &v, double pos, float &left, float &right) {
    const int64_t i = static_cast<int64_t>(pos);
    const float t = static_cast<float>(pos - double(i));
    const int64_t limit = v.looping && v.loopType == kLoopForward ? static_cast<int64_t>(v.loopEnd) : v.frames;
    if (i >= 1 && i + 2 < limit) {
        const int16_t *s = v.data + (i - 1) * Ch;
        left = hermite(s[0], s[Ch], s[2 * Ch], s[3 * Ch], t);
        right = Ch == 2 ? hermite(s[1], s[Ch + 1], s[2 * Ch + 1], s[3 * Ch + 1], t) : left;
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

// How many frames from here can take the steady path: a decay, sustain or
// release stage with nothing due, and every read and move well inside the
// sample and the loop, so no bound, wrap or turn is met.
int steadyFrames(const SeVoice &v, double step, int left) {
    if (v.releaseCountdown > 0 || (v.stage != kDecay && v.stage != kRelease)) return 0;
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
    // One frame of margin covers rounding between the product and the sum.
    double frames = room / step - 1.0;
    if (!(frames >= 1.0)) return 0;
    return frames < left ? static_cast<int>(frames) : left;
}

// Envelope of the steady path: decay towards sustain, hold, or release.
struct SteadyEnvelope {
    bool release, decaying;
    float decay, sustain, releaseFactor;
    explicit SteadyEnvelope(const SeVoice &v)
        : release(v.stage == kRelease), decaying(!release && v.decayFactor < 1.0f), decay(v.decayFactor),
          sustain(v.sustainLevel), releaseFactor(v.releaseFactor) {}
    float next(float level) const {
        if (release) return level * releaseFactor;
        return decaying ? decay * (level - sustain) + sustain : level;
    }
};

// Cubic Hermite on both channels at once: lanes 0 and 1 are left and right.
inline __m128 hermiteStereo(const int16_t *s, __m128 t) {
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));  // 4 frames of L R
    const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16));
    const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16));
    const __m128 xm1 = a, x0 = _mm_movehl_ps(a, a), x1 = b, x2 = _mm_movehl_ps(b, b);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(x1, xm1));
    const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(xm1, _mm_mul_ps(_mm_set1_ps(2.5f), x0)),
                                            _mm_mul_ps(_mm_set1_ps(2.0f), x1)),
                                 _mm_mul_ps(half, x2));
    const __m128 c3 = _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(x2, xm1)),
                                 _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(x0, x1)));
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, t), c2), t), c1), t), x0);
}

// The steady path of a stereo voice over k frames; false when the release
// ended the voice. Both channels run side by side in one register.
template <bool Filter>
bool renderSteadyStereo(SeVoice &v, float *out, int k, double step, float gainFrom, float gainStep) {
    const double move = step * v.direction;
    const SteadyEnvelope env(v);
    const __m128 gains = _mm_setr_ps(v.gainLeft * v.damperGain, v.gainRight * v.damperGain, 0, 0);
    const __m128 b0 = _mm_set1_ps(v.filter.b0), b1 = _mm_set1_ps(v.filter.b1), b2 = _mm_set1_ps(v.filter.b2);
    const __m128 a1 = _mm_set1_ps(v.filter.a1), a2 = _mm_set1_ps(v.filter.a2);
    __m128 z1 = _mm_setr_ps(v.z[0], v.z[1], 0, 0), z2 = _mm_setr_ps(v.z[2], v.z[3], 0, 0);
    const int16_t *data = v.data;
    double pos = v.position;
    float level = v.level;
    bool alive = true;
    for (int j = 0; j < k; ++j) {
        level = env.next(level);
        const int64_t i = static_cast<int64_t>(pos);
        const __m128 t = _mm_set1_ps(static_cast<float>(pos - double(i)));
        __m128 x = hermiteStereo(data + (i - 1) * 2, t);
        if (Filter) {
            const __m128 y = _mm_add_ps(_mm_mul_ps(b0, x), z1);
            z1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(b1, x), z2), _mm_mul_ps(a1, y));
            z2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
            x = y;
        }
        const __m128 g = _mm_mul_ps(_mm_set1_ps(level * (gainFrom + gainStep * j)), gains);
        __m128 acc = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(out + 2 * j)));
        acc = _mm_add_ps(acc, _mm_mul_ps(x, g));
        _mm_store_sd(reinterpret_cast<double *>(out + 2 * j), _mm_castps_pd(acc));
        pos += move;
        if (env.release && level < kSilent) {
            alive = false;
            break;
        }
    }
    v.position = pos;
    v.level = level;
    alignas(16) float zs[8];
    _mm_store_ps(zs, z1);
    _mm_store_ps(zs + 4, z2);
    v.z[0] = zs[0];
    v.z[1] = zs[1];
    v.z[2] = zs[4];
    v.z[3] = zs[5];
    return alive;
}

// The steady path of a mono voice.
bool renderSteadyMono(SeVoice &v, float *out, int k, double step, float gainFrom, float gainStep) {
    const double move = step * v.direction;
    const SteadyEnvelope env(v);
    const float gainLeft = v.gainLeft * v.damperGain, gainRight = v.gainRight * v.damperGain;
    const bool filterOn = v.filterOn != 0;
    const BiquadCoefs f = v.filter;
    const int16_t *data = v.data;
    float z1 = v.z[0], z2 = v.z[2];
    double pos = v.position;
    float level = v.level;
    bool alive = true;
    for (int j = 0; j < k; ++j) {
        level = env.next(level);
        const int64_t i = static_cast<int64_t>(pos);
        const int16_t *s = data + (i - 1);
        float x = hermite(s[0], s[1], s[2], s[3], static_cast<float>(pos - double(i)));
        if (filterOn) x = biquadStep(f, x, z1, z2);
        const float g = level * (gainFrom + gainStep * j);
        out[2 * j] += x * g * gainLeft;
        out[2 * j + 1] += x * g * gainRight;
        pos += move;
        if (env.release && level < kSilent) {
            alive = false;
            break;
        }
    }
    v.position = pos;
    v.level = level;
    v.z[0] = z1;
    v.z[2] = z2;
    return alive;
}

template <int Ch>
bool renderSteady(SeVoice &v, float *out, int k, double step, float gainFrom, float gainStep) {
    if (Ch == 1) return renderSteadyMono(v, out, k, step, gainFrom, gainStep);
    return v.filterOn ? renderSteadyStereo<true>(v, out, k, step, gainFrom, gainStep)
                      : renderSteadyStereo<false>(v, out, k, step, gainFrom, gainStep);
}

// Renders one voice into buf; false when it ended in this block.
template <int Ch>
bool renderVoice(SeVoice &v, const SeRegion &r, float *buf, int n, double step, float damping, BlockGain mod) {
    const bool damp = damping < 1.0f;
    for (int j = 0; j < n; ++j) {
        if (!damp) {
            const int k = steadyFrames(v, step, n - j);
            if (k > 0) {
                if (!renderSteady<Ch>(v, buf + 2 * j, k, step, mod.from + mod.step * j, mod.step)) return false;
                j += k - 1;
                continue;
            }
        }
        bool last = false;
        switch (v.stage) {
        case kDelay:
            if (v.stageCounter-- > 1) continue;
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
        if (damp) {
            v.damperGain *= damping;
            last = last || v.damperGain < kSilent;
        }
        if (v.releaseCountdown > 0 && --v.releaseCountdown == 0) releaseVoice(v, std::max(r.release, 0.4f));

        if (!(v.position >= 0.0 && v.position < v.frames)) return false;
        float left, right;
        readFrame<Ch>(v, v.position, left, right);
        if (v.filterOn) {
            left = biquadStep(v.filter, left, v.z[0], v.z[2]);
            right = Ch == 2 ? biquadStep(v.filter, right, v.z[1], v.z[3]) : left;
        }
        const float g = v.level * v.damperGain * (mod.from + mod.step * j);
        buf[2 * j] += left * g * v.gainLeft;
        buf[2 * j + 1] += right * g * v.gainRight;
        if (last || !advancePosition(v, step)) return false;
    }
    return true;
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

void renderPartVoices(int part, float *buf, int n) noexcept {
    SePart &p = gParts[part];
    if (p.noiseEnabled) renderNoiseVoices(p, buf, n);
    if (n <= 0) return;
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

    for (SeVoice &v : p.voices) {
        if (!v.active) continue;
        const SeRegion &r = *v.region;
        double cents = double(vibrato) + p.tuning + p.detune + sharedRead(v.instrument->tune);
        BlockGain mod = modulate(p, v, r, cents, b, n);
        const double step = v.increment * std::exp2(cents / 1200.0);
        const float c = damping < 1.0f && dampingApplies(p, v) ? damping : 1.0f;
        bool alive = v.channels == 2 ? renderVoice<2>(v, r, buf, n, step, c, mod)
                                     : renderVoice<1>(v, r, buf, n, step, c, mod);
        if (!alive) endVoice(p, v);
    }
}

}  // namespace se
