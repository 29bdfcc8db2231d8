// Synthesizer, audio half: wavetables, oscillator voices with filter and
// envelopes, drive, the scope ring, and the sample layers A and B.
#include <atomic>
#include <cmath>
#include <cstring>

#include "sampler.h"
#include "synth.h"
#include "synth_state.h"

namespace se {
namespace {

// Renders one sub-block of the synth into a stereo buffer. synthRender first rebuilds the
// wavetables if a setting made them stale, then sums the active voices in mono, each through
// oscillator, filter and envelope. The sum is driven, recorded in the scope ring and added to both
// channels, and sample layers A and B are mixed in last. Values common to the voices are computed
// once per sub-block, while envelopes and phases move on by the frame. A voice that has faded out
// is given back here, which lowers the shared voice count. The scope ring is atomic, so another
// thread can copy it during rendering.
constexpr int kHarmonics = 16;
constexpr float kHarmonicTable[8][kHarmonics] = {
    {1, 0, 0.11f, 0, 0.04f, 0, 0.02f, 0, 0.012f, 0, 0.008f, 0, 0.006f, 0, 0.004f, 0},
    {1, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f, 0.14f, 0.125f, 0.11f, 0.1f, 0.09f, 0.083f, 0.077f, 0.071f, 0.067f, 0.0625f},
    {1, 0, 0.33f, 0, 0.2f, 0, 0.14f, 0, 0.11f, 0, 0.09f, 0, 0.077f, 0, 0.067f, 0},
    {1, 0.9f, 0.2f, 0.1f, 0.6f, 0.5f, 0.1f, 0.05f, 0.3f, 0.25f, 0.05f, 0.02f, 0.15f, 0.1f, 0.02f, 0.01f},
    {1, 0.1f, 0.05f, 0.7f, 0.05f, 0.02f, 0.5f, 0.02f, 0.01f, 0.35f, 0.01f, 0, 0.2f, 0, 0, 0.12f},
    {0.6f, 1, 0.1f, 0.6f, 0.05f, 0.4f, 0.03f, 0.3f, 0.02f, 0.2f, 0.01f, 0.15f, 0, 0.1f, 0, 0.08f},
    {1, 0.3f, 0.6f, 0.2f, 0.45f, 0.15f, 0.35f, 0.1f, 0.28f, 0.08f, 0.22f, 0.06f, 0.18f, 0.05f, 0.15f, 0.04f},
    {0.3f, 0.2f, 0.2f, 0.3f, 0.5f, 0.9f, 1, 0.8f, 0.5f, 0.3f, 0.2f, 0.2f, 0.15f, 0.1f, 0.1f, 0.05f},
};
// Harmonics each band-limit level keeps.
constexpr int kTableHarmonics[kSynthTables] = {16, 8, 4, 2, 1};

constexpr int kScopeSize = 512;
constexpr float kSecondStageK = 1.4144272f;
// A release of 520 ms from full level gets here after about 0.9 s (520 ms * 9.21 / 5.3).
constexpr float kVoiceEnd = 0.0001f;

struct ScopeRing {
    std::atomic<float> samples[kScopeSize];
    std::atomic<int32_t> write;
};
ScopeRing gScope;

enum Wave { kSaw = 0, kSquare = 1, kFm = 2, kTable = 3 };
enum FilterType { kLp24 = 0, kLp12 = 1, kHp24 = 2, kBp12 = 3 };

// Values shared by all voices in one sub-block.
struct BlockParams {
    float pitchRatio;
    float detuneRatio;
    bool detuned;
    float shape, pulseWidth, envSweepCents;
    float kLowHigh, kBand;  // 1/Q for types 0..2 and for type 3
    float cutoff;
};

float clampf(float v, float lo, float hi) { return std::fmax(lo, std::fmin(hi, v)); }

// Band-limiting correction around a step at phase 0 (d = phase step).
inline float blep(float t, float d) {
    // The correction runs from -1 up to 0 after the step and from 0 up to 1 before it. For the saw
    // this turns the jump from 1 to -1 into a pass through 0: at t = 0 it gives -1 - (-1) = 0.
    if (t < d) {
        float x = t / d;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - d) {
        float x = (t - 1.0f) / d;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

inline float frac(float x) { return x - std::floor(x); }

// Coefficients for svf: g is tan(pi * cutoff / rate) and k is 1/Q. The states z1 and z2 are left
// alone, so a sounding voice can be redesigned each sub-block without a restart.
void designStage(SvfStage &s, float g, float k) {
    s.g = g;
    s.k = k;
    s.a1 = 1.0f / (1.0f + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
}

struct SvfOut {
    float low, band, high;
};

inline SvfOut svf(SvfStage &s, float u) {
    // Solves both integrators together for this frame, with no delay in the feedback path; w is
    // the input less the stored low-pass state. z1 and z2 then step by the trapezoidal rule.
    float w = u - s.z2;
    float band = s.a1 * s.z1 + s.a2 * w;
    float low = s.z2 + s.a2 * s.z1 + s.a3 * w;
    s.z1 = 2.0f * band - s.z1;
    s.z2 = 2.0f * low - s.z2;
    return {low, band, u - s.k * band - low};
}

inline float filter(SynthVoice &v, float u) {
    SvfOut a = svf(v.first, u);
    switch (v.filterType) {
    case kLp12: return a.low;
    case kBp12: return a.band;
    case kHp24: return svf(v.second, a.high).high;
    default: return svf(v.second, a.low).low;
    }
}

// Advances both envelopes one frame; false when the voice has faded out.
inline bool stepEnvelopes(SynthVoice &v) {
    switch (v.stage) {
    case 1:
        v.ampEnv += v.attackStep;
        v.filterEnv += v.filterAttackStep;
        if (v.ampEnv >= 1.0f) {
            // Both envelopes end the attack together and go on to stage 3, which serves decay and
            // sustain alike: the level nears sustain and the voice stays active until released,
            // even at sustain 0.
            v.ampEnv = v.filterEnv = 1.0f;
            v.stage = 3;
        }
        return true;
    case 3:
        v.ampEnv = v.sustain + (v.ampEnv - v.sustain) * v.decayCoef;
        v.filterEnv = v.sustain + (v.filterEnv - v.sustain) * v.filterDecayCoef;
        return true;
    default:
        v.ampEnv *= v.releaseCoef;
        v.filterEnv *= v.filterReleaseCoef;
        return v.ampEnv >= kVoiceEnd;
    }
}

struct Steps {
    float d1, d2, sub, mod;
};

// One oscillator at phase t with step d.
template <int W>
inline float oscillator(const SynthVoice &v, const BlockParams &p, float t, float d, float fmOffset) {
    if constexpr (W == kSaw) {
        return (2.0f * t - 1.0f) - blep(t, d);
    } else if constexpr (W == kSquare) {
        return (t < p.pulseWidth ? 1.0f : -1.0f) + blep(t, d) - blep(frac(t + 1.0f - p.pulseWidth), d);
    } else if constexpr (W == kFm) {
        return tableRead(gSine, frac(t + fmOffset));
    } else {
        return tableRead(gSynth.tables[v.table], t);
    }
}

template <int W>
void renderVoice(SynthVoice &v, const BlockParams &p, const Steps &st, float *mono, int n) {
    const float fmIndex = p.shape * 8.0f / static_cast<float>(2.0 * M_PI);  // in cycles
    for (int i = 0; i < n; ++i) {
        float fmOffset = 0.0f;
        if constexpr (W == kFm) {
            fmOffset = tableRead(gSine, v.modPhase) * fmIndex;
            v.modPhase += st.mod;
            wrapPhase(v.modPhase);
        }
        float s = oscillator<W>(v, p, v.phase1, st.d1, fmOffset);
        if (p.detuned) s = 0.5f * (s + oscillator<W>(v, p, v.phase2, st.d2, fmOffset));
        if constexpr (W == kSaw) {
            float q =
                (v.subPhase < 0.5f ? 1.0f : -1.0f) + blep(v.subPhase, st.sub) - blep(frac(v.subPhase + 0.5f), st.sub);
            s += q * p.shape * 0.9f;
            v.subPhase += st.sub;
            wrapPhase(v.subPhase);
        }
        v.phase1 += st.d1;
        v.phase2 += st.d2;
        wrapPhase(v.phase1);
        wrapPhase(v.phase2);
        bool sounding = stepEnvelopes(v);
        mono[i] += v.ampEnv * filter(v, s * 0.5f) * v.velGain;
        // The last frame is already mixed in. Returning leaves the rest of mono to the other
        // voices, and the count falls once for the one added in synthNoteOn.
        if (!sounding) {
            v.active = 0;
            sharedAdd(gSynth.activeVoices, -1);
            return;
        }
    }
}

BlockParams blockParams(int n) {
    BlockParams p;
    float lfo = sine(gSynth.lfoPhase);
    gSynth.lfoPhase += gSynth.lfoRate * (static_cast<float>(n) / gRate);
    wrapPhase(gSynth.lfoPhase);
    float cents = (gSynth.wheelVibrato * 50.0f + gSynth.lfoDepth) * lfo + gSynth.tuningCents;
    p.pitchRatio = std::exp2(limitCents(cents) / 1200.0f);

    // The wheel shifts the cutoff by four octaves per unit: 1480 Hz at 0.5 becomes 5920 Hz.
    float target = clampf(gSynth.cutoff * std::exp2(4.0f * gSynth.wheelCutoff), 20.0f, 20000.0f);
    // This and the LFO phase advance on each call, so blockParams must run once per sub-block, not
    // once per voice.
    gSynth.cutoffSmoothed += (target - gSynth.cutoffSmoothed) * (1.0f - blockCoef(0.012f));
    p.cutoff = gSynth.cutoffSmoothed;

    p.detuned = gSynth.detune > 0.5f;
    // Half the detune goes each way: 8 cents puts the oscillators 4 cents below and 4 above the
    // note.
    p.detuneRatio = p.detuned ? std::exp2(limitCents(gSynth.detune) / 2400.0f) : 1.0f;
    p.shape = clampf(gSynth.shape / 100.0f, 0.0f, 1.0f);
    p.pulseWidth = 0.5f - 0.44f * p.shape;
    p.envSweepCents = gSynth.fenv / 100.0f * 4800.0f;
    p.kLowHigh = 1.0f / std::fmax(0.3f, gSynth.res * 1.9f + 0.6f);
    p.kBand = 1.0f / std::fmax(0.3f, gSynth.res * 1.6f + 0.7f);
    return p;
}

// Glide, filter design and phase steps of one voice for this sub-block.
Steps prepareVoice(SynthVoice &v, const BlockParams &p) {
    v.freq += (v.targetFreq - v.freq) * v.glideCoef;
    float f = v.freq * p.pitchRatio;
    float fc = p.cutoff * std::exp2((p.envSweepCents * v.filterEnv + v.keyTrackCents) / 1200.0f);
    // Staying under half the rate keeps tan below its pole; at the upper limit g is about 6.3.
    fc = clampf(fc, 16.0f, 0.45f * gRate);
    float g = std::tan(static_cast<float>(M_PI) * fc / gRate);
    designStage(v.first, g, v.filterType == kBp12 ? p.kBand : p.kLowHigh);
    // filter runs the second stage for these two types, so this condition must match its switch.
    if (v.filterType == kLp24 || v.filterType == kHp24) designStage(v.second, g, kSecondStageK);
    float step = f / gRate;
    return {step / p.detuneRatio, step * p.detuneRatio, 0.5f * step, 2.0f * step};
}

void renderOscillators(float *mono, int n) {
    BlockParams p = blockParams(n);
    for (SynthVoice &v : gSynth.voices) {
        if (!v.active) continue;
        Steps st = prepareVoice(v, p);
        switch (v.wave) {
        case kSaw: renderVoice<kSaw>(v, p, st, mono, n); break;
        case kSquare: renderVoice<kSquare>(v, p, st, mono, n); break;
        case kFm: renderVoice<kFm>(v, p, st, mono, n); break;
        default: renderVoice<kTable>(v, p, st, mono, n); break;
        }
    }
}

// Drive, scope tap, and the mono voice sum into both sides of the layer.
void outputStage(const float *mono, float *buf, int n) {
    int w = gScope.write.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        float y = driveStage(mono[i] * 0.32f, gSynth.driveGain, gSynth.driveMakeup);
        gScope.samples[w].store(y, std::memory_order_relaxed);
        w = (w + 1) & (kScopeSize - 1);
        buf[2 * i] += y;
        buf[2 * i + 1] += y;
    }
    // Published after the samples with release order, so synthScopeCopy sees those written up to
    // this position.
    gScope.write.store(w, std::memory_order_release);
}

// Sample layers A and B (parts 2 and 3) with their smoothed gains.
void renderSampleLayers(float *buf, float *tmp, int n) {
    const float smoothing = 1.0f - blockCoef(0.012f);
    for (int layer = 0; layer < 2; ++layer) {
        int part = 2 + layer;
        float from = gSynth.layerGain[layer];
        float to = from + (gSynth.layerTarget[layer] - from) * smoothing;
        gSynth.layerGain[layer] = to;
        // Counted before rendering, which runs even when no voice sounds; only the mix is skipped
        // then.
        bool sounding = partActiveVoices(part) > 0;
        std::memset(tmp, 0, sizeof(float) * 2 * n);
        renderPartVoices(part, tmp, n);
        if (!sounding) continue;
        for (int i = 0; i < n; ++i) {
            // Ramps from the last gain toward the new one; i / n stays below 1, and the next
            // sub-block starts at that new value.
            float g = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
            buf[2 * i] += tmp[2 * i] * g;
            buf[2 * i + 1] += tmp[2 * i + 1] * g;
        }
    }
}

}  // namespace

void buildSynthWavetables() noexcept {
    float m = clampf(gSynth.shape / 100.0f, 0.0f, 1.0f) * 7.0f;
    int r = static_cast<int>(m);
    // Shape 24 gives m = 1.68, so rows 1 and 2 are mixed 0.32 to 0.68. At 100, m is 7 and the cap
    // gives row 6 with f = 1, since row 8 does not exist.
    if (r > 6) r = 6;
    float f = m - static_cast<float>(r);
    float a[kHarmonics];
    float energy = 0.0f;
    for (int h = 0; h < kHarmonics; ++h) {
        a[h] = kHarmonicTable[r][h] * (1.0f - f) + kHarmonicTable[r + 1][h] * f;
        energy += a[h] * a[h];
    }
    // One scale for all levels, taken from 16 harmonics, so a kept harmonic has the same strength
    // in each table.
    float u = energy > 0.0001f ? 0.9f / std::sqrt(energy) : 0.9f;
    for (int t = 0; t < kSynthTables; ++t) {
        float *table = gSynth.tables[t];
        // The extra entry at kSineSize repeats entry 0.
        for (int k = 0; k <= kSineSize; ++k) {
            float sum = 0.0f;
            for (int h = 1; h <= kTableHarmonics[t]; ++h) sum += a[h - 1] * u * gSine[(h * k) % kSineSize];
            table[k] = sum;
        }
    }
    gSynth.tablesDirty = false;
}

void clearScope() noexcept {
    for (std::atomic<float> &s : gScope.samples) s.store(0.0f, std::memory_order_relaxed);
    gScope.write.store(0, std::memory_order_release);
}

void synthRender(float *buf, float *tmp, int n) noexcept {
    if (gSynth.tablesDirty) buildSynthWavetables();
    // n must not exceed kSubBlock, the size of mono.
    float mono[kSubBlock] = {};
    renderOscillators(mono, n);
    outputStage(mono, buf, n);
    renderSampleLayers(buf, tmp, n);
}

int synthScopeCopy(float *out, int n) noexcept {
    if (!out || n <= 0) return 0;
    int m = n < kScopeSize ? n : kScopeSize;
    // write is the next slot, so the oldest wanted sample lies m before it: with n = 4 and w = 2
    // the slots are 510, 511, 0 and 1.
    int w = gScope.write.load(std::memory_order_acquire);
    for (int i = 0; i < m; ++i)
        out[i] = gScope.samples[(w - m + i + kScopeSize) & (kScopeSize - 1)].load(std::memory_order_relaxed);
    return m;
}

}  // namespace se
