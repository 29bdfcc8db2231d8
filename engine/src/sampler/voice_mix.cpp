// The voice filters and the mix of the filtered voices: a quad of voices
// fills two registers, two voices to each, left and right of each voice;
// processors with AVX2 mix two quads at once.
#include "sampler/voice_mix.h"

#include <immintrin.h>

namespace se {
namespace {

// What an empty place in a group plays: silence through a filter at rest.
const VoiceFrames kSilentFrames{};
const SeVoice kRestingVoice{};

// One step of transposed direct form II biquads, lane by lane, x becoming
// the output; on four or eight lanes (by reference, as the interpolation in
// voice_kernels.h, for the calling convention of 32-byte vectors).
template <class T>
[[gnu::always_inline]] inline void biquadLanes(T &x, const T &b0, const T &b1, const T &b2, const T &a1, const T &a2,
                                               T &z1, T &z2) {
    const T y = b0 * x + z1;
    z1 = b1 * x + z2 - a1 * y;
    z2 = b2 * x - a2 * y;
    x = y;
}

// Two voices' left-right pairs side by side in one register.
inline __m128 pairLanes(const float *a, const float *b) {
    const __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(a));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64 *>(b));
}

// Places first .. first+3 of a group.
struct Quad {
    const VoiceFrames *frames[kQuad];
    const SeVoice *filters[kQuad];
    SeVoice *voices[kQuad];  // null at empty places

    Quad(const VoiceGroup &group, int first) {
        for (int i = 0; i < kQuad; ++i) {
            const bool used = first + i < group.count;
            frames[i] = used ? &group.frames[first + i] : &kSilentFrames;
            voices[i] = used ? group.voices[first + i] : nullptr;
            filters[i] = used ? voices[i] : &kRestingVoice;
        }
    }
    // Frame j of voices 2 * pair and 2 * pair + 1: samples read, and gains.
    __m128 x(int pair, int j) const { return pairLanes(frames[2 * pair]->x + 2 * j, frames[2 * pair + 1]->x + 2 * j); }
    __m128 g(int pair, int j) const { return pairLanes(frames[2 * pair]->g + 2 * j, frames[2 * pair + 1]->g + 2 * j); }
};

// Filter state of lanes 0-1 (half 0) or 2-3 (half 1) back into a voice.
void storeState(SeVoice *v, int half, __m128 z1, __m128 z2) {
    if (!v) return;
    alignas(16) float s[8];
    _mm_store_ps(s, z1);
    _mm_store_ps(s + 4, z2);
    v->z[0] = s[2 * half];
    v->z[1] = s[2 * half + 1];
    v->z[2] = s[4 + 2 * half];
    v->z[3] = s[4 + 2 * half + 1];
}

// The voice filters of a quad's pair (two voices, left and right of each).
struct LaneFilter {
    __m128 b0, b1, b2, a1, a2, z1, z2;

    LaneFilter(const Quad &q, int pair) {
        const SeVoice &a = *q.filters[2 * pair], &b = *q.filters[2 * pair + 1];
        b0 = coefs(a.filter.b0, b.filter.b0);
        b1 = coefs(a.filter.b1, b.filter.b1);
        b2 = coefs(a.filter.b2, b.filter.b2);
        a1 = coefs(a.filter.a1, b.filter.a1);
        a2 = coefs(a.filter.a2, b.filter.a2);
        z1 = _mm_setr_ps(a.z[0], a.z[1], b.z[0], b.z[1]);
        z2 = _mm_setr_ps(a.z[2], a.z[3], b.z[2], b.z[3]);
    }
    static __m128 coefs(float a, float b) { return _mm_setr_ps(a, a, b, b); }

    __m128 step(__m128 x) {
        biquadLanes(x, b0, b1, b2, a1, a2, z1, z2);
        return x;
    }
    void store(const Quad &q, int pair) const {
        storeState(q.voices[2 * pair], 0, z1, z2);
        storeState(q.voices[2 * pair + 1], 1, z1, z2);
    }
};

// Adds a frame of a quad, its sum over voices in each half of s, to out.
inline void addFrame(float *out, __m128 s) {
    __m64 *o = reinterpret_cast<__m64 *>(out);
    _mm_storel_pi(o, _mm_add_ps(_mm_loadl_pi(_mm_setzero_ps(), o), _mm_add_ps(s, _mm_movehl_ps(s, s))));
}

// Second pass of a quad: the voice filters and the mix into out.
void mixQuad(const Quad &q, float *out, int n) {
    LaneFilter low(q, 0), high(q, 1);
    for (int j = 0; j < n; ++j) {
        const __m128 x0 = low.step(q.x(0, j)), x1 = high.step(q.x(1, j));
        addFrame(out + 2 * j, _mm_add_ps(_mm_mul_ps(x0, q.g(0, j)), _mm_mul_ps(x1, q.g(1, j))));
    }
    low.store(q, 0);
    high.store(q, 1);
}

// A quad's filters on eight lanes: pair 0 low, pair 1 high.
struct WideFilter {
    __m256 b0, b1, b2, a1, a2, z1, z2;

    SE_WIDE explicit WideFilter(const Quad &q) {
        const LaneFilter low(q, 0), high(q, 1);
        b0 = _mm256_set_m128(high.b0, low.b0);
        b1 = _mm256_set_m128(high.b1, low.b1);
        b2 = _mm256_set_m128(high.b2, low.b2);
        a1 = _mm256_set_m128(high.a1, low.a1);
        a2 = _mm256_set_m128(high.a2, low.a2);
        z1 = _mm256_set_m128(high.z1, low.z1);
        z2 = _mm256_set_m128(high.z2, low.z2);
    }
    SE_WIDE __m256 step(__m256 x) {
        biquadLanes(x, b0, b1, b2, a1, a2, z1, z2);
        return x;
    }
    SE_WIDE void store(const Quad &q) const {
        for (int pair = 0; pair < 2; ++pair) {
            const __m128 s1 = pair ? _mm256_extractf128_ps(z1, 1) : _mm256_castps256_ps128(z1);
            const __m128 s2 = pair ? _mm256_extractf128_ps(z2, 1) : _mm256_castps256_ps128(z2);
            storeState(q.voices[2 * pair], 0, s1, s2);
            storeState(q.voices[2 * pair + 1], 1, s1, s2);
        }
    }
};

// A quad's frame j (pair 0 low, pair 1 high) filtered, times its gains,
// summed over the pairs.
SE_WIDE inline __m128 wideFrame(const Quad &q, WideFilter &filter, int j) {
    const __m256 x = filter.step(_mm256_set_m128(q.x(1, j), q.x(0, j)));
    const __m256 y = _mm256_mul_ps(x, _mm256_set_m128(q.g(1, j), q.g(0, j)));
    return _mm_add_ps(_mm256_castps256_ps128(y), _mm256_extractf128_ps(y, 1));
}

// Second pass of two quads at once, the same operations as one after the other.
SE_WIDE void mixTwoQuads(const Quad &a, const Quad &b, float *out, int n) {
    WideFilter fa(a), fb(b);
    for (int j = 0; j < n; ++j) {
        const __m128 sa = wideFrame(a, fa, j), sb = wideFrame(b, fb, j);
        addFrame(out + 2 * j, sa);
        addFrame(out + 2 * j, sb);
    }
    fa.store(a);
    fb.store(b);
}

bool avx2Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

bool gWideVectors = avx2Available();

void samplerUseWideVectors(bool on) noexcept { gWideVectors = on && avx2Available(); }

void mixGroup(VoiceGroup &group, float *out, int n) noexcept {
    const Quad first(group, 0), second(group, kQuad);
    if (group.count > kQuad && gWideVectors) {
        mixTwoQuads(first, second, out, n);
    } else {
        mixQuad(first, out, n);
        if (group.count > kQuad) mixQuad(second, out, n);
    }
    group.count = 0;
}

}  // namespace se
