// Small numeric helpers shared by every engine module.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace se {

constexpr int kSubBlock = 32;    // frames per DSP sub-block
constexpr int kSineSize = 2048;  // points of the shared sine table

// Engine-wide values every module reads. Written only by the control thread
// while no callback runs (se_init), or by the audio thread (frame counter).
extern float gRate;                 // sample rate in use
extern uint64_t gRenderedFrames;    // advanced by the renderer
extern float gSine[kSineSize + 1];  // one period plus a guard point

void buildSineTable();

// A note sounds at least this long, and its attack up to kLongestAttackWait,
// however soon its note-off comes: a note-off that reaches the engine with its
// note-on (a short tap behind a busy moment) must still be heard, while a tap on
// a slow swell stays a short note.
constexpr float kMinimumNoteSeconds = 0.010f;
constexpr float kLongestAttackWait = 0.100f;

// The first frame at which a voice started at `start`, whose attack takes
// `attackFrames`, may begin its release.
inline uint64_t earliestRelease(uint64_t start, float attackFrames) {
    const float wait = std::fmax(kMinimumNoteSeconds * gRate, std::fmin(attackFrames, kLongestAttackWait * gRate));
    return start + static_cast<uint64_t>(wait);
}

// sin(2*pi*x) from the table with linear interpolation; x wraps into [0, 1).
inline float sine(double x) {
    x -= std::floor(x);
    double pos = x * kSineSize;
    int i = static_cast<int>(pos);
    if (i >= kSineSize) i = kSineSize - 1;
    float frac = static_cast<float>(pos - i);
    return gSine[i] + (gSine[i + 1] - gSine[i]) * frac;
}

// Keeps an oscillator phase in [0, 1) after a step of any finite size.
inline void wrapPhase(float &phase) {
    if (phase >= 1.0f || phase < 0.0f) phase -= std::floor(phase);
}

// One period of kSineSize points plus a guard point, read at phase 0..1 with
// linear interpolation.
inline float tableRead(const float *table, float phase) {
    float x = phase * kSineSize;
    int i = static_cast<int>(x);
    if (i >= kSineSize) i = kSineSize - 1;
    return table[i] + (table[i + 1] - table[i]) * (x - static_cast<float>(i));
}

// y = x(27 + x^2)/(27 + 9x^2) for |x| <= 3, +-1 beyond.
inline float softClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// Drive stage of the organ and the synth: pre-gain, soft clip, make-up gain.
// A NaN input (from absurd settings) becomes silence so no state keeps it.
inline float driveStage(float x, float preGain, float postGain) {
    if (!(x == x)) x = 0.0f;
    return softClip(x * preGain) * postGain;
}

// log2 of a positive normal float, within 2e-6: for level detectors that
// run every frame, where the library call costs more than the rest of it.
// The mantissa is taken into [0.707, 1.414) so the odd series of
// atanh((m - 1) / (m + 1)) converges within four terms.
inline float fastLog2(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t shifted = bits - 0x3F3504F3;  // bits of sqrt(0.5)
    const int32_t exponent = shifted >> 23;
    bits -= exponent * (1 << 23);
    float m;
    std::memcpy(&m, &bits, sizeof m);
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float series = t * (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f))));
    return static_cast<float>(exponent) + series * static_cast<float>(M_LOG2E);
}

// 2^x within 3e-7 relative for x in -126 .. 127 (held there outside).
inline float fastExp2(float x) {
    x = std::fmin(std::fmax(x, -126.0f), 127.0f);
    const int whole = static_cast<int>(x + 127.5f) - 127;                         // nearest: the sum is positive
    const float f = (x - static_cast<float>(whole)) * static_cast<float>(M_LN2);  // |f| <= 0.35
    const float p =
        1.0f + f * (1.0f + f * (1.0f / 2 + f * (1.0f / 6 + f * (1.0f / 24 + f * (1.0f / 120 + f * (1.0f / 720))))));
    const int32_t bits = (whole + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// Float to int that saturates and maps NaN to 0: one rule for every conversion.
inline int32_t satInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);  // truncation toward zero
}

inline int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline bool isSwitchOn(float v) { return v > 0.5f; }
inline float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
// Decibel settings take effect within -144 dB (silence) .. +48 dB, whatever
// value arrives: gains made from them stay finite through every stage of the
// chain (so 0 * gain is never NaN), and filters built on them stay finite.
constexpr float kQuietestDb = -144.0f, kLoudestDb = 48.0f;
inline float limitDb(float db) { return std::fmin(std::fmax(db, kQuietestDb), kLoudestDb); }
inline float finiteDbGain(float db) { return dbToGain(limitDb(db)); }
// Cents from tuning events, kept where pitch ratios stay finite.
inline float limitCents(float cents) { return std::fmax(-12000.0f, std::fmin(12000.0f, cents)); }
// Note number to frequency, equal temperament at A4 = 440 Hz.
inline float noteFrequency(int note) { return 440.0f * std::exp2((note - 69) / 12.0f); }

// Per-sub-block smoothing factor, always evaluated for 32 frames.
inline float blockCoef(float seconds) { return std::exp(-static_cast<float>(kSubBlock) / (seconds * gRate)); }

// A relaxed read of a field that another thread may store meanwhile.
template <typename T>
inline T sharedRead(const T &field) noexcept {
    T value;
    __atomic_load(&field, &value, __ATOMIC_RELAXED);
    return value;
}

template <typename T>
inline void sharedWrite(T &field, T value) noexcept {
    __atomic_store(&field, &value, __ATOMIC_RELAXED);
}

// Changes a count that one thread writes and others read (voice counts for
// the meters).
inline void sharedAdd(int32_t &count, int32_t delta) noexcept { sharedWrite(count, count + delta); }

// The engine's one random generator (region selection, key click).
extern uint32_t gRandom;
inline uint32_t nextRandom() {
    gRandom = gRandom * 1664525u + 1013904223u;
    return gRandom;
}

}  // namespace se
