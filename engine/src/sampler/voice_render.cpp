// render_part_voices: the audio half of the sampler. Per block: the part's
// vibrato and half-pedal damping, each voice's modulation, then each voice in
// two passes. The first, here, reads its frames with loops and cubic
// interpolation and works out its gain per frame (envelope, damping,
// modulation, pan) into a small buffer: stretches that meet no loop end,
// sample end or envelope stage change run in bulk, several frames at a time,
// and the rest frame by frame. The second (voice_mix.cpp) runs the voice
// filters and the mix for groups of voices side by side.
#include <immintrin.h>
#include <algorithm>
#include <cmath>

#include "sampler/part.h"
#include "sampler/voice_mix.h"

// No function of this file passes 32-byte vectors across its edge (the
// ones that take them are inlined), so the note on their calling
// convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace se {
namespace {

constexpr double kVibratoHz = 5.4;

// Frames are read as floats of 65536 times the 16-bit sample value (a sample
// in the high half of a 32-bit integer converts in one step); the gains take
// the factor back. A power of two, so it changes no rounding.
constexpr float kReadScale = 65536.0f;

// Positions on the steady path are fixed point with 32 fraction bits.
constexpr double kFixedOne = 4294967296.0;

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

// Cubic Hermite through xm1, x0, x1, x2 at t in [0, 1), arranged for few
// operations; on floats or on vectors of them.
template <class T>
[[gnu::always_inline]] inline T hermite(T xm1, T x0, T x1, T x2, T t) {
    const T c = 0.5f * (x1 - xm1);
    const T v = x0 - x1;
    const T w = c + v;
    const T a = w + v + 0.5f * (x2 - x0);
    const T b = w + a;
    return ((a * t - b) * t + c) * t + x0;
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
        left = hermite<float>(s[0], s[Ch], s[2 * Ch], s[3 * Ch], t);
        right = Ch == 2 ? hermite<float>(s[1], s[Ch + 1], s[2 * Ch + 1], s[3 * Ch + 1], t) : left;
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

// Frames sounded by a span and whether the voice ended with its last one.
struct SpanEnd {
    int frames;
    bool ended;
};

// Four lanes of x, x^2, x^3, x^4, each rounded once.
inline __m128 powers(float x) {
    const double x2 = double(x) * x;
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_setr_pd(x, x2)), _mm_cvtpd_ps(_mm_setr_pd(x2 * x, x2 * x2)));
}

// x^4 rounded once.
inline float fourth(float x) {
    const double x2 = double(x) * x;
    return static_cast<float>(x2 * x2);
}

// Four frames' gains as left-right pairs.
inline void storeGains(float *g, __m128 gain, __m128 pan) {
    _mm_storeu_ps(g, _mm_mul_ps(_mm_unpacklo_ps(gain, gain), pan));
    _mm_storeu_ps(g + 4, _mm_mul_ps(_mm_unpackhi_ps(gain, gain), pan));
}

// The envelope on the steady path: the level is target + distance, and each
// frame the distance shrinks by `factor` (decay, release) or grows by
// `slope` (attack), or it keeps its exact value (hold, sustain).
struct EnvelopeShape {
    float factor = 1.0f, slope = 0.0f, target = 0.0f;
};

EnvelopeShape envelopeShape(const SeVoice &v) {
    switch (v.stage) {
    case kAttack: return {1.0f, v.attackStep, 0.0f};
    case kDecay: return v.decayFactor < 1.0f ? EnvelopeShape{v.decayFactor, 0.0f, v.sustainLevel} : EnvelopeShape{};
    case kRelease: return {v.releaseFactor, 0.0f, 0.0f};
    default: return {};
    }
}

// Gains of up to k frames on the steady path, four frames at a time
// (the damper falls by `damping` a frame):
// envelope, half-pedal damping, modulation ramp and pan. Stops after the
// frame at which the voice falls silent.
SpanEnd steadyGains(SeVoice &v, float *g, int k, float damping, float gainFrom, float gainStep) {
    const bool release = v.stage == kRelease, damp = damping < 1.0f;
    const auto [factor, slope, target] = envelopeShape(v);
    const __m128 rampStep4 = _mm_set1_ps(4.0f * gainStep);
    const float left = v.gainLeft / kReadScale, right = v.gainRight / kReadScale;
    const __m128 pan = _mm_setr_ps(left, right, left, right);
    __m128 ramp = _mm_add_ps(_mm_set1_ps(gainFrom), _mm_mul_ps(_mm_set1_ps(gainStep), _mm_setr_ps(0, 1, 2, 3)));
    // The span ends before these fall due.
    if (v.releaseCountdown > 0) v.releaseCountdown -= k;
    if (v.stage == kHold) v.stageCounter -= k;
    // Level and damper hold: only the ramp moves. Not in a release, which
    // ends a voice below silence even when its factor has rounded to 1.
    if (factor == 1.0f && slope == 0.0f && !damp && !release) {
        const __m128 hold = _mm_set1_ps(v.level * v.damperGain);
        for (int j = 0; j < k; j += 4, ramp = _mm_add_ps(ramp, rampStep4))
            storeGains(g + 2 * j, _mm_mul_ps(hold, ramp), pan);
        return {k, false};
    }
    const __m128 targets = _mm_set1_ps(target);
    const __m128 factor4 = _mm_set1_ps(fourth(factor)), slope4 = _mm_set1_ps(4.0f * slope);
    const __m128 damping4 = _mm_set1_ps(fourth(damping));
    const __m128 silent = _mm_set1_ps(kSilent);
    __m128 distance = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.level - target), powers(factor)),
                                 _mm_mul_ps(_mm_set1_ps(slope), _mm_setr_ps(1, 2, 3, 4)));
    __m128 damper = _mm_mul_ps(_mm_set1_ps(v.damperGain), powers(damping));
    __m128 level = targets, lastDamper = damper;
    SpanEnd span{k, false};
    for (int j = 0; j < k; j += 4) {
        level = _mm_add_ps(distance, targets);
        lastDamper = damper;
        storeGains(g + 2 * j, _mm_mul_ps(_mm_mul_ps(level, damper), ramp), pan);
        int silentLanes = release ? _mm_movemask_ps(_mm_cmplt_ps(level, silent)) : 0;
        if (damp) silentLanes |= _mm_movemask_ps(_mm_cmplt_ps(damper, silent));
        if (silentLanes != 0) {
            const int first = j + __builtin_ctz(static_cast<unsigned>(silentLanes));
            if (first < k) span = {first + 1, true};
            break;
        }
        distance = _mm_add_ps(_mm_mul_ps(distance, factor4), slope4);
        damper = _mm_mul_ps(damper, damping4);
        ramp = _mm_add_ps(ramp, rampStep4);
    }
    alignas(16) float levels[4], dampers[4];
    _mm_store_ps(levels, level);
    _mm_store_ps(dampers, lastDamper);
    const int lane = (span.frames - 1) % 4;
    v.level = levels[lane];
    v.damperGain = dampers[lane];
    return span;
}

// The low or high four 16-bit lanes of v as floats scaled by kReadScale.
inline __m128 lowToFloat(__m128i v) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_setzero_si128(), v)); }
inline __m128 highToFloat(__m128i v) { return _mm_cvtepi32_ps(_mm_unpackhi_epi16(_mm_setzero_si128(), v)); }

// Cubic Hermite on four lanes: `before` holds the frames i-1 (low half) and
// i (high half) of each lane, `after` the frames i+1 and i+2.
inline __m128 hermite(__m128i before, __m128i after, __m128 t) {
    return hermite(lowToFloat(before), highToFloat(before), lowToFloat(after), highToFloat(after), t);
}

// Positions on the steady path run in 32.32 fixed point from one start and
// step: sums of integers are exact, so kernels of any width read at the
// same places. A fraction becomes a float by putting its top 23 bits under
// the exponent of 1.0.
struct FixedSteps {
    int64_t start, step;
    FixedSteps(double position, double move) : start(fixed(position)), step(fixed(move)) {}
    // Rounded to nearest in one instruction (the library call costs more).
    static int64_t fixed(double x) { return _mm_cvtsd_si64(_mm_set_sd(x * kFixedOne)); }
    int64_t at(int frame) const { return start + frame * step; }
    double position(int frame) const { return static_cast<double>(at(frame)) / kFixedOne; }
};

// The frame of a position, which the steady path keeps at 1 or more
// (unsigned, so it needs no sign extension on the way to an address).
inline uint32_t frameOf(int64_t p) { return static_cast<uint32_t>(p >> 32); }

// Fractions of the positions in the two 64-bit lanes of p, each twice.
inline __m128 pairFractions(__m128i p) {
    const __m128i mantissa = _mm_and_si128(_mm_srli_epi64(p, 9), _mm_set1_epi64x(0x7FFFFF));
    const __m128i bits = _mm_or_si128(mantissa, _mm_set1_epi64x(0x3F800000));
    return _mm_sub_ps(_mm_castsi128_ps(_mm_shuffle_epi32(bits, _MM_SHUFFLE(2, 2, 0, 0))), _mm_set1_ps(1.0f));
}

// Frames i-1 .. i+2 of a stereo frame i, or of a mono one.
inline __m128i stereoAround(const int16_t *data, uint32_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 2 * size_t(i) - 2));
}
inline __m128i monoAround(const int16_t *data, uint32_t i) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(data + size_t(i) - 1));
}

// Two stereo frames at the positions a and b (p holds both): L R of the
// first, L R of the second.
inline __m128 twoStereoFrames(const int16_t *data, __m128i p, int64_t a, int64_t b) {
    const __m128i first = stereoAround(data, frameOf(a)), second = stereoAround(data, frameOf(b));
    const __m128i before = _mm_unpacklo_epi32(first, second);  // frames i-1 and i of both
    const __m128i after = _mm_unpackhi_epi32(first, second);   // frames i+1 and i+2
    return hermite(before, after, pairFractions(p));
}

// Four mono frames at the positions a, b, c, d (p01 and p23 hold them).
inline __m128 fourMonoFrames(const int16_t *data, __m128i p01, __m128i p23, int64_t a, int64_t b, int64_t c,
                             int64_t d) {
    const __m128 t = _mm_shuffle_ps(pairFractions(p01), pairFractions(p23), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i f01 = _mm_unpacklo_epi16(monoAround(data, frameOf(a)), monoAround(data, frameOf(b)));
    const __m128i f23 = _mm_unpacklo_epi16(monoAround(data, frameOf(c)), monoAround(data, frameOf(d)));
    const __m128i before = _mm_unpacklo_epi32(f01, f23);  // frames i-1, then i, of all four
    const __m128i after = _mm_unpackhi_epi32(f01, f23);   // frames i+1, then i+2
    return hermite(before, after, t);
}

inline __m128i positionPair(const FixedSteps &f, int a, int b) { return _mm_set_epi64x(f.at(b), f.at(a)); }

SE_WIDE inline __m256 lowToFloat(__m256i v) {
    return _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(_mm256_setzero_si256(), v));
}
SE_WIDE inline __m256 highToFloat(__m256i v) {
    return _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(_mm256_setzero_si256(), v));
}

SE_WIDE inline __m256 pairFractions(__m256i p) {
    const __m256i mantissa = _mm256_and_si256(_mm256_srli_epi64(p, 9), _mm256_set1_epi64x(0x7FFFFF));
    const __m256i bits = _mm256_or_si256(mantissa, _mm256_set1_epi64x(0x3F800000));
    return _mm256_sub_ps(_mm256_castsi256_ps(_mm256_shuffle_epi32(bits, _MM_SHUFFLE(2, 2, 0, 0))),
                         _mm256_set1_ps(1.0f));
}

// Four stereo frames from position a on, step s apart (p holds the four).
SE_WIDE inline __m256 fourStereoFrames(const int16_t *data, __m256i p, int64_t a, int64_t s) {
    const __m256i even = _mm256_set_m128i(stereoAround(data, frameOf(a + 2 * s)), stereoAround(data, frameOf(a)));
    const __m256i odd = _mm256_set_m128i(stereoAround(data, frameOf(a + 3 * s)), stereoAround(data, frameOf(a + s)));
    const __m256i before = _mm256_unpacklo_epi32(even, odd);
    const __m256i after = _mm256_unpackhi_epi32(even, odd);
    return hermite(lowToFloat(before), highToFloat(before), lowToFloat(after), highToFloat(after), pairFractions(p));
}

// As many groups of four frames as fit in k; returns how many frames.
SE_WIDE int stereoFours(const int16_t *data, float *x, int k, FixedSteps f) {
    const int64_t step = f.step;
    const __m256i step4 = _mm256_set1_epi64x(4 * step);
    __m256i p = _mm256_set_epi64x(f.at(3), f.at(2), f.at(1), f.at(0));
    int64_t a = f.start;
    int j = 0;
    for (; j + 4 <= k; j += 4) {
        _mm256_storeu_ps(x + 2 * j, fourStereoFrames(data, p, a, step));
        p = _mm256_add_epi64(p, step4);
        a += 4 * step;
    }
    return j;
}

// k frames of a stereo voice on the steady path.
void steadyStereo(SeVoice &v, float *x, int k, double step) {
    const int16_t *data = v.data;
    const FixedSteps f(v.position, step * v.direction);
    int j = gWideVectors ? stereoFours(data, x, k, f) : 0;
    const int64_t step1 = f.step;
    const __m128i step2 = _mm_set1_epi64x(2 * step1);
    __m128i p = positionPair(f, j, j + 1);
    for (int64_t a = f.at(j); j + 2 <= k; j += 2, a += 2 * step1) {
        _mm_storeu_ps(x + 2 * j, twoStereoFrames(data, p, a, a + step1));
        p = _mm_add_epi64(p, step2);
    }
    if (j < k) {  // the last frame twice: a next one may lie outside the span
        const __m128 y = twoStereoFrames(data, positionPair(f, j, j), f.at(j), f.at(j));
        _mm_storel_pi(reinterpret_cast<__m64 *>(x + 2 * j), y);
    }
    v.position = f.position(k);
}

// k frames of a mono voice on the steady path, each written twice.
void steadyMono(SeVoice &v, float *x, int k, double step) {
    const int16_t *data = v.data;
    const FixedSteps f(v.position, step * v.direction);
    const int64_t step1 = f.step;
    const __m128i step4 = _mm_set1_epi64x(4 * step1);
    __m128i p01 = positionPair(f, 0, 1), p23 = positionPair(f, 2, 3);
    int j = 0;
    for (int64_t a = f.start; j + 4 <= k; j += 4, a += 4 * step1) {
        const __m128 y = fourMonoFrames(data, p01, p23, a, a + step1, a + 2 * step1, a + 3 * step1);
        _mm_storeu_ps(x + 2 * j, _mm_unpacklo_ps(y, y));
        _mm_storeu_ps(x + 2 * j + 4, _mm_unpackhi_ps(y, y));
        p01 = _mm_add_epi64(p01, step4);
        p23 = _mm_add_epi64(p23, step4);
    }
    for (; j < k; ++j) {  // the last frames one by one: later ones may lie outside the span
        const __m128i p = positionPair(f, j, j);
        const float y = _mm_cvtss_f32(fourMonoFrames(data, p, p, f.at(j), f.at(j), f.at(j), f.at(j)));
        x[2 * j] = x[2 * j + 1] = y;
    }
    v.position = f.position(k);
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

// First pass of a voice: its n frames and gains, steady spans in bulk and
// the rest frame by frame; frames after its end are silent. False when the
// voice ended in this block.
template <int Ch>
bool readVoice(SeVoice &v, const SeRegion &r, VoiceFrames &f, int n, double step, float damping, BlockGain mod) {
    int j = 0;
    bool alive = true;
    while (j < n && alive) {
        if (v.stage == kDelay && v.stageCounter > 1) {  // silent frames that neither read nor move
            const int k = std::min(n - j, v.stageCounter - 1);
            silence(f, j, j + k);
            v.stageCounter -= k;
            j += k;
            continue;
        }
        const int k = steadyFrames(v, step, n - j);
        if (k > 0) {
            const SpanEnd span = steadyGains(v, f.g + 2 * j, k, damping, mod.from + mod.step * j, mod.step);
            if (Ch == 2)
                steadyStereo(v, f.x + 2 * j, span.frames, step);
            else
                steadyMono(v, f.x + 2 * j, span.frames, step);
            j += span.frames;
            alive = !span.ended;
            continue;
        }
        const FrameResult result =
            stepFrame<Ch>(v, r, f.x + 2 * j, f.g + 2 * j, step, damping, mod.from + mod.step * j);
        if (result != kEnded) ++j;
        alive = result == kGoesOn;
    }
    silence(f, j, n);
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

    VoiceGroup filtered, plain;
    for (SeVoice &v : p.voices) {
        if (!v.active) continue;
        const SeRegion &r = *v.region;
        double cents = double(vibrato) + p.tuning + p.detune + sharedRead(v.instrument->tune);
        BlockGain mod = modulate(p, v, r, cents, b, n);
        const double step = v.increment * std::exp2(cents / 1200.0);
        const float c = damping < 1.0f && dampingApplies(p, v) ? damping : 1.0f;
        VoiceGroup &group = v.filterOn ? filtered : plain;
        VoiceFrames &f = group.frames[group.count];
        const bool alive =
            v.channels == 2 ? readVoice<2>(v, r, f, n, step, c, mod) : readVoice<1>(v, r, f, n, step, c, mod);
        group.voices[group.count++] = &v;
        if (!alive) endVoice(p, v);
        if (group.count == kGroupVoices) {
            mixGroup(group, &group == &filtered, buf, n);
        }
    }
    if (filtered.count > 0) mixGroup(filtered, true, buf, n);
    if (plain.count > 0) mixGroup(plain, false, buf, n);
}

}  // namespace

void renderPartVoices(int part, float *buf, int n) noexcept {
    SePart &p = gParts[part];
    if (p.noiseEnabled) renderNoiseVoices(p, buf, n);
    for (int done = 0; done < n; done += kSubBlock) renderPartBlock(p, buf + 2 * done, std::min(kSubBlock, n - done));
}

}  // namespace se
