// The steady-path kernels: fixed-point positions, four-point reads and the
// gains of a span, four frames at a time.
#include "sampler/voice_kernels.h"

#include <immintrin.h>

#include "sampler/voice_mix.h"

namespace se {
namespace {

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

// The low or high four 16-bit lanes of v as floats scaled by kReadScale.
inline __m128 lowToFloat(__m128i v) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_setzero_si128(), v)); }
inline __m128 highToFloat(__m128i v) { return _mm_cvtepi32_ps(_mm_unpackhi_epi16(_mm_setzero_si128(), v)); }

// Cubic Hermite on four lanes: `before` holds the frames i-1 (low half) and
// i (high half) of each lane, `after` the frames i+1 and i+2.
inline __m128 hermiteHalves(__m128i before, __m128i after, __m128 t) {
    __m128 y;
    hermite(lowToFloat(before), highToFloat(before), lowToFloat(after), highToFloat(after), t, y);
    return y;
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
    return hermiteHalves(before, after, pairFractions(p));
}

// Four mono frames at the positions a, b, c, d (p01 and p23 hold them).
inline __m128 fourMonoFrames(const int16_t *data, __m128i p01, __m128i p23, int64_t a, int64_t b, int64_t c,
                             int64_t d) {
    const __m128 t = _mm_shuffle_ps(pairFractions(p01), pairFractions(p23), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i f01 = _mm_unpacklo_epi16(monoAround(data, frameOf(a)), monoAround(data, frameOf(b)));
    const __m128i f23 = _mm_unpacklo_epi16(monoAround(data, frameOf(c)), monoAround(data, frameOf(d)));
    const __m128i before = _mm_unpacklo_epi32(f01, f23);  // frames i-1, then i, of all four
    const __m128i after = _mm_unpackhi_epi32(f01, f23);   // frames i+1, then i+2
    return hermiteHalves(before, after, t);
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
    __m256 y;
    hermite(lowToFloat(before), highToFloat(before), lowToFloat(after), highToFloat(after), pairFractions(p), y);
    return y;
}

// Where the steady kernels put their frames, by the gains G they take:
// AsRead puts them into a voice's block as read (`to` is its frames); Read
// weighs them by gains g (left-right pairs per frame) and Held by one pair
// for every frame, and both add them into the stereo destination `to`.
struct AsRead {
    static constexpr bool kMix = false;
    __m128 at(int) const { return _mm_setzero_ps(); }
    SE_WIDE __m256 wideAt(int) const { return _mm256_setzero_ps(); }
};

struct Read {
    static constexpr bool kMix = true;
    const float *g;
    __m128 at(int j) const { return _mm_loadu_ps(g + 2 * j); }
    SE_WIDE __m256 wideAt(int j) const { return _mm256_loadu_ps(g + 2 * j); }
};

struct Held {
    static constexpr bool kMix = true;
    __m128 pairs;
    explicit Held(const float *pair) : pairs(_mm_setr_ps(pair[0], pair[1], pair[0], pair[1])) {}
    __m128 at(int) const { return pairs; }
    SE_WIDE __m256 wideAt(int) const { return _mm256_set_m128(pairs, pairs); }
};

template <class G>
inline void put(float *to, const G &g, int j, __m128 y) {
    if (G::kMix) y = _mm_add_ps(_mm_loadu_ps(to + 2 * j), _mm_mul_ps(y, g.at(j)));
    _mm_storeu_ps(to + 2 * j, y);
}

template <class G>
SE_WIDE inline void put(float *to, const G &g, int j, __m256 y) {
    if (G::kMix) y = _mm256_add_ps(_mm256_loadu_ps(to + 2 * j), _mm256_mul_ps(y, g.wideAt(j)));
    _mm256_storeu_ps(to + 2 * j, y);
}

// The left-right pair in the low half of y, as put.
template <class G>
inline void putPair(float *to, const G &g, int j, __m128 y) {
    __m64 *o = reinterpret_cast<__m64 *>(to + 2 * j);
    if (G::kMix) y = _mm_add_ps(_mm_loadl_pi(_mm_setzero_ps(), o), _mm_mul_ps(y, g.at(j)));
    _mm_storel_pi(o, y);
}

// As many groups of four frames as fit in k; returns how many frames.
template <class G>
SE_WIDE int stereoFours(const int16_t *data, float *to, const G g, int k, FixedSteps f) {
    const int64_t step = f.step;
    const __m256i step4 = _mm256_set1_epi64x(4 * step);
    __m256i p = _mm256_set_epi64x(f.at(3), f.at(2), f.at(1), f.at(0));
    int64_t a = f.start;
    int j = 0;
    for (; j + 4 <= k; j += 4) {
        put(to, g, j, fourStereoFrames(data, p, a, step));
        p = _mm256_add_epi64(p, step4);
        a += 4 * step;
    }
    return j;
}

template <class G>
void stereoSpan(SeVoice &v, float *to, const G g, int k, double step) {
    const int16_t *data = v.data;
    const FixedSteps f(v.position, step * v.direction);
    int j = gWideVectors ? stereoFours(data, to, g, k, f) : 0;
    const int64_t step1 = f.step;
    const __m128i step2 = _mm_set1_epi64x(2 * step1);
    __m128i p = positionPair(f, j, j + 1);
    for (int64_t a = f.at(j); j + 2 <= k; j += 2, a += 2 * step1) {
        put(to, g, j, twoStereoFrames(data, p, a, a + step1));
        p = _mm_add_epi64(p, step2);
    }
    if (j < k)  // the last frame twice: a next one may lie outside the span
        putPair(to, g, j, twoStereoFrames(data, positionPair(f, j, j), f.at(j), f.at(j)));
    v.position = f.position(k);
}

template <class G>
void monoSpan(SeVoice &v, float *to, const G g, int k, double step) {
    const int16_t *data = v.data;
    const FixedSteps f(v.position, step * v.direction);
    const int64_t step1 = f.step;
    const __m128i step4 = _mm_set1_epi64x(4 * step1);
    __m128i p01 = positionPair(f, 0, 1), p23 = positionPair(f, 2, 3);
    int j = 0;
    for (int64_t a = f.start; j + 4 <= k; j += 4, a += 4 * step1) {
        const __m128 y = fourMonoFrames(data, p01, p23, a, a + step1, a + 2 * step1, a + 3 * step1);
        put(to, g, j, _mm_unpacklo_ps(y, y));
        put(to, g, j + 2, _mm_unpackhi_ps(y, y));
        p01 = _mm_add_epi64(p01, step4);
        p23 = _mm_add_epi64(p23, step4);
    }
    for (; j < k; ++j) {  // the last frames one by one: later ones may lie outside the span
        const __m128i p = positionPair(f, j, j);
        const __m128 y = fourMonoFrames(data, p, p, f.at(j), f.at(j), f.at(j), f.at(j));
        putPair(to, g, j, _mm_unpacklo_ps(y, y));
    }
    v.position = f.position(k);
}

}  // namespace

namespace {

// The counters of a span of k frames; the span ends before they fall due.
void countDown(SeVoice &v, int k) {
    if (v.releaseCountdown > 0) v.releaseCountdown -= k;
    if (v.stage == kHold) v.stageCounter -= k;
}

// Level and damper hold: only the modulation ramp moves. Not in a release,
// which ends a voice below silence even when its factor has rounded to 1.
bool levelHolds(const SeVoice &v, float damping) {
    const EnvelopeShape e = envelopeShape(v);
    return e.factor == 1.0f && e.slope == 0.0f && !(damping < 1.0f) && v.stage != kRelease;
}

}  // namespace

bool steadyHeldGains(SeVoice &v, float *pair, int k, float damping, float gainFrom, float gainStep) noexcept {
    if (gainStep != 0.0f || !levelHolds(v, damping)) return false;
    countDown(v, k);
    // As steadyGains works them out, so the frames are the same bits.
    const float hold = v.level * v.damperGain * gainFrom;
    pair[0] = hold * (v.gainLeft / kReadScale);
    pair[1] = hold * (v.gainRight / kReadScale);
    return true;
}

SpanEnd steadyGains(SeVoice &v, float *g, int k, float damping, float gainFrom, float gainStep) noexcept {
    const bool release = v.stage == kRelease, damp = damping < 1.0f;
    const auto [factor, slope, target] = envelopeShape(v);
    const __m128 rampStep4 = _mm_set1_ps(4.0f * gainStep);
    const float left = v.gainLeft / kReadScale, right = v.gainRight / kReadScale;
    const __m128 pan = _mm_setr_ps(left, right, left, right);
    __m128 ramp = _mm_add_ps(_mm_set1_ps(gainFrom), _mm_mul_ps(_mm_set1_ps(gainStep), _mm_setr_ps(0, 1, 2, 3)));
    countDown(v, k);
    if (levelHolds(v, damping)) {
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

void steadyStereo(SeVoice &v, float *x, int k, double step) noexcept { stereoSpan(v, x, AsRead{}, k, step); }

void steadyMono(SeVoice &v, float *x, int k, double step) noexcept { monoSpan(v, x, AsRead{}, k, step); }

void steadyStereoInto(SeVoice &v, const float *g, float *out, int k, double step) noexcept {
    stereoSpan(v, out, Read{g}, k, step);
}

void steadyMonoInto(SeVoice &v, const float *g, float *out, int k, double step) noexcept {
    monoSpan(v, out, Read{g}, k, step);
}

void steadyStereoHeld(SeVoice &v, const float *pair, float *out, int k, double step) noexcept {
    stereoSpan(v, out, Held(pair), k, step);
}

void steadyMonoHeld(SeVoice &v, const float *pair, float *out, int k, double step) noexcept {
    monoSpan(v, out, Held(pair), k, step);
}

}  // namespace se
