// The voice filters and the mix of the filtered voices: a quad of voices
// fills two registers, two voices to each, left and right of each voice;
// processors with AVX2 mix up to four quads at once.
#include "sampler/voice_mix.h"

#include <immintrin.h>

#include <algorithm>

namespace se {
namespace {

// What an empty place in a group plays: silence through a filter at rest.
VoiceFrames silentFrames() {
    VoiceFrames f{};
    f.held = true;
    return f;
}
const VoiceFrames kSilentFrames = silentFrames();
const SeVoice kRestingVoice{};

// One step of transposed direct form II biquads, lane by lane, x becoming
// the output; on four or eight lanes (by reference, as the interpolation in
// voice_kernels.h, for the calling convention of 32-byte vectors). Lowpass:
// every lane a lowpass, whose b1 is twice its b0 and b2 its b0 to the bit,
// so b1 x and b2 x come from b0 x by one sum and the step gives the same
// bits with two products fewer.
template <bool Lowpass, class T>
[[gnu::always_inline]] inline void biquadLanes(T &x, const T &b0, const T &b1, const T &b2, const T &a1, const T &a2,
                                               T &z1, T &z2) {
    if (Lowpass) {
        const T u = b0 * x;
        const T y = u + z1;
        z1 = u + u + z2 - a1 * y;
        z2 = u - a2 * y;
        x = y;
        return;
    }
    const T y = b0 * x + z1;
    z1 = b1 * x + z2 - a1 * y;
    z2 = b2 * x - a2 * y;
    x = y;
}

// Whether a voice's filter has the lowpass's shape (any filter does at an
// empty place, which reads silence).
bool lowpassShaped(const SeVoice *v) {
    const BiquadCoefs &c = v->filter;
    return c.b1 == c.b0 + c.b0 && c.b2 == c.b0;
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
    __m128 heldPairs(int pair) const { return pairLanes(frames[2 * pair]->pair, frames[2 * pair + 1]->pair); }
};

// A quad's gains: read frame by frame, or the pairs that hold over the block.
// Gains read per frame take the registers that four quads' filter states
// would need: their quads go two at a time.
struct FrameGains {
    static constexpr int kQuadsAtOnce = 2;
    explicit FrameGains(const Quad &) {}
    static __m128 at(const Quad &q, int pair, int j) { return q.g(pair, j); }
};

struct HeldGains {
    static constexpr int kQuadsAtOnce = 4;
    __m128 pairs[2];
    explicit HeldGains(const Quad &q) : pairs{q.heldPairs(0), q.heldPairs(1)} {}
    __m128 at(const Quad &, int pair, int) const { return pairs[pair]; }
};

// A voice whose gains hold, in a group whose others move, writes its pair
// into every frame.
void spellHeld(VoiceFrames &f, int n) {
    if (!f.held) return;
    spellPair(f, f.pair, 0, n);
    f.held = false;
}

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
        biquadLanes<false>(x, b0, b1, b2, a1, a2, z1, z2);
        return x;
    }
    void store(const Quad &q, int pair) const {
        storeState(q.voices[2 * pair], 0, z1, z2);
        storeState(q.voices[2 * pair + 1], 1, z1, z2);
    }
};

// Adds y to the four sums at s.
inline void addLanes(float *s, __m128 y) { _mm_store_ps(s, _mm_add_ps(_mm_load_ps(s), y)); }

// Second pass of a quad: the voice filters, times the gains, into the sums.
// Its two filter chains are bound by their latency, not by the count of
// products: it takes the general step for every filter, which measured a
// little faster here than the lowpass one.
template <class G>
void mixQuad(const Quad &q, const G &g, float *sums, int n) {
    LaneFilter low(q, 0), high(q, 1);
    for (int j = 0; j < n; ++j) {
        float *s = sums + kQuadLanes * j;
        addLanes(s, _mm_mul_ps(low.step(q.x(0, j)), g.at(q, 0, j)));
        addLanes(s + 4, _mm_mul_ps(high.step(q.x(1, j)), g.at(q, 1, j)));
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
    template <bool Lowpass>
    SE_WIDE __m256 step(__m256 x) {
        biquadLanes<Lowpass>(x, b0, b1, b2, a1, a2, z1, z2);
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

// A quad with its gains and its filters on eight lanes.
template <class G, bool Lowpass>
struct WideQuad {
    Quad q;
    G g;
    WideFilter filter;

    SE_WIDE WideQuad(const Quad &quad, const G &gains) : q(quad), g(gains), filter(quad) {}
    // Frame j (pair 0 low, pair 1 high) filtered, times its gains.
    SE_WIDE __m256 frame(int j) {
        const __m256 x = filter.step<Lowpass>(_mm256_set_m128(q.x(1, j), q.x(0, j)));
        return _mm256_mul_ps(x, _mm256_set_m128(g.at(q, 1, j), g.at(q, 0, j)));
    }
    SE_WIDE void store() const { filter.store(q); }
};

// Second pass of several quads at once, the same operations as one after
// the other; each quad's filters are a chain of their own, and the chains
// overlap.
template <class... W>
[[gnu::always_inline]] SE_WIDE inline void mixWide(float *sums, int n, W &...w) {
    for (int j = 0; j < n; ++j) {
        float *s = sums + kQuadLanes * j;
        __m256 sum = _mm256_load_ps(s);
        ((sum = _mm256_add_ps(sum, w.frame(j))), ...);
        _mm256_store_ps(s, sum);
    }
    (w.store(), ...);
}

// Second pass of two or more quads (up to four: the rest silent), as many
// at once as their gains leave registers for.
template <class G, bool Lowpass>
SE_WIDE void mixWideQuads(const Quad *q, const G *g, int used, float *sums, int n) {
    WideQuad<G, Lowpass> a(q[0], g[0]), b(q[1], g[1]);
    if (used == 2) return mixWide(sums, n, a, b);
    WideQuad<G, Lowpass> c(q[2], g[2]), d(q[3], g[3]);
    if (G::kQuadsAtOnce == 4) return mixWide(sums, n, a, b, c, d);
    mixWide(sums, n, a, b);
    mixWide(sums, n, c, d);
}

// Second pass of a group's first `used` quads, their gains of kind G.
template <class G, bool Lowpass>
void mixQuads(const Quad *q, int used, float *sums, int n) {
    const G g[kGroupQuads] = {G(q[0]), G(q[1]), G(q[2]), G(q[3])};
    if (gWideVectors && used > 1)
        mixWideQuads<G, Lowpass>(q, g, used, sums, n);
    else
        for (int i = 0; i < used; ++i) mixQuad(q[i], g[i], sums, n);
}

using MixQuads = void (*)(const Quad *, int, float *, int);
// By whether the gains hold, then whether every filter is a lowpass.
constexpr MixQuads kMixQuads[2][2] = {{mixQuads<FrameGains, false>, mixQuads<FrameGains, true>},
                                      {mixQuads<HeldGains, false>, mixQuads<HeldGains, true>}};

bool avx2Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

bool gWideVectors = avx2Available();

void samplerUseWideVectors(bool on) noexcept { gWideVectors = on && avx2Available(); }

void mixGroup(VoiceGroup &group, GroupSums &sums, int n) noexcept {
    if (!sums.used) std::fill(sums.lanes, sums.lanes + kQuadLanes * n, 0.0f);
    sums.used = true;
    const VoiceFrames *first = group.frames, *end = first + group.count;
    const bool held = std::all_of(first, end, [](const VoiceFrames &f) { return f.held; });
    if (!held)
        for (int i = 0; i < group.count; ++i) spellHeld(group.frames[i], n);
    const bool lowpass = std::all_of(group.voices, group.voices + group.count, lowpassShaped);
    const Quad q[kGroupQuads] = {{group, 0}, {group, kQuad}, {group, 2 * kQuad}, {group, 3 * kQuad}};
    const int used = (group.count + kQuad - 1) / kQuad;
    kMixQuads[held][lowpass](q, used, sums.lanes, n);
    group.count = 0;
}

void addGroupSums(GroupSums &sums, float *out, int n) noexcept {
    if (!sums.used) return;
    for (int j = 0; j < n; ++j) {
        const float *s = sums.lanes + kQuadLanes * j;
        __m128 t = _mm_add_ps(_mm_load_ps(s), _mm_load_ps(s + 4));
        t = _mm_add_ps(t, _mm_movehl_ps(t, t));
        __m64 *o = reinterpret_cast<__m64 *>(out + 2 * j);
        _mm_storel_pi(o, _mm_add_ps(_mm_loadl_pi(_mm_setzero_ps(), o), t));
    }
    sums.used = false;
}

}  // namespace se
