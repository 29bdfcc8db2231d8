// Records of the sampler parts and their voices, and the steps that the
// event side (note-on, note-off, controllers) and the render side share.
// Audio thread only.
#pragma once
#include <cstdint>

#include "dsp.h"
#include "instruments.h"
#include "sampler.h"
#include "sampler/biquad.h"
#include "samples.h"

namespace se {

constexpr int kVoices = 256;
constexpr int kNoiseVoices = 24;
constexpr int kKeys = 128;
constexpr float kSilent = 8e-5f;        // envelope level at which a voice ends
constexpr float kNoiseGateDb = -59.0f;  // at or below: no noise-type sounds start

enum LoopMode { kNoLoop = 0, kOneShot = 1, kLoopContinuous = 2, kLoopSustain = 3 };
enum LoopType { kLoopForward = 0, kLoopBackward = 1, kLoopAlternate = 2 };
enum Stage { kDelay = 0, kAttack = 1, kHold = 2, kDecay = 3, kRelease = 4 };

struct SeVoice {
    int32_t active;
    SeInstrument *instrument;
    const SeRegion *region;
    const int16_t *data;  // the sample's frames (kept live by the region)
    int32_t frames;
    int32_t channels;
    int32_t note;
    double position;
    double increment;
    double loopStart;
    double loopEnd;
    double end;
    double direction;
    int32_t looping;
    int32_t loopType;
    float gainLeft, gainRight;
    int32_t stage;
    int32_t stageCounter;
    int32_t releaseCountdown;
    float level;
    float attackStep;
    float decayFactor;
    float sustainLevel;
    float releaseFactor;
    int32_t released;
    int32_t oneShot;
    int32_t noise;
    int32_t stolen;
    uint64_t startTime;
    int32_t filterOn;
    int32_t filterModulated;
    int32_t filterType;
    int32_t modulated;
    BiquadCoefs filter;
    float z[4];  // left z1, right z1, left z2, right z2
    float damperGain;
    float modulationGain;
    float baseCutoff;
    float resonance;
    float cutoffOffset;  // cents, smoothed
    float pitchLfoPhase, ampLfoPhase, filterLfoPhase;
    int32_t pegStage;
    float pegLevel;
    int32_t fegStage;
    float fegLevel;
};

struct SeNoiseVoice {
    int32_t active;
    float fastGain, fastFactor;
    float slowGain, slowFactor;
    float ramp;
    float level;
    BiquadCoefs lowpass;
    float lowpassState[4];
    BiquadCoefs bandpass;
    float bandpassState[4];
    uint32_t noise;
};

struct NoteEntry {
    int32_t held;
    int32_t velocity;
    int32_t pedalHeld;
    uint64_t onTime;
};

struct SePart {
    SeInstrument *instrument;
    SeVoice voices[kVoices];
    NoteEntry notes[kKeys];
    uint16_t roundRobin[kKeys];
    int32_t pedalDown;
    int32_t pedalEnabled;
    float tuning;
    float pedalLevel;
    float releaseTime;
    float detune;
    float noiseLevel;
    float velocitySensitivity;
    float startOffset;
    float vibratoDepth;
    float cutoff;
    float wheelVibrato;
    int32_t velocityCurve;
    int32_t soft;
    int32_t filterMode;
    int32_t polyphony;
    float vibratoPhase;
    int32_t voiceCount;  // audio thread writes, meters read: shared access
    int32_t transpose;
    int16_t noteMap[kKeys];
    uint8_t ccValues[kKeys];
    uint8_t ccReceived[kKeys];
    int32_t noiseEnabled;
    SeNoiseVoice noiseVoices[kNoiseVoices];
};

extern SePart gParts[kParts];

inline bool validKey(int k) { return k >= 0 && k < kKeys; }

// note + instrument transpose + part transpose, or -1 outside 0..127.
inline int transposedKey(const SePart &p, int note) {
    int64_t k = int64_t(note) + (p.instrument ? sharedRead(p.instrument->transpose) : 0) + p.transpose;
    return k >= 0 && k < kKeys ? static_cast<int>(k) : -1;
}

// The controller's last value when it is a real controller that was received,
// else the region's assumed initial value.
inline int ccValue(const SePart &p, int controller, int initial) {
    return validKey(controller) && p.ccReceived[controller] ? p.ccValues[controller] : initial;
}

// Controller gain of a region: volume and amplitude controllers and the
// controller crossfade, from the part's current controller values.
float controllerGain(const SePart &p, const SeRegion &r);

// Key and velocity crossfade gain of a region.
float regionCrossfadeGain(const SeRegion &r, int key, int velocity);

// Whether the region's controller condition holds.
bool controllerConditionHolds(const SePart &p, const SeRegion &r);

// start_voice; false when no voice started.
bool startVoice(SePart &p, const SeRegion &r, int key, int velocity, float gain);

// Puts a voice into its release with the time constant `seconds`.
void releaseVoice(SeVoice &v, float seconds);

// Switches a voice off and gives back its counts.
void endVoice(SePart &p, SeVoice &v);

// One draw in [0, 1) from the engine's generator.
inline float randomDraw() { return static_cast<float>(nextRandom() >> 8) / 16777216.0f; }

// part_note_off: releases the key's voices, then release regions or key
// noise; while the voices of the key's note-on have not yet sounded their
// attack and the minimum note length, the note-off is held back until they
// have (partsReleaseDue).
void partNoteOff(SePart &p, int key);

// Whether the sampler uses AVX2 where the processor has it (the default):
// stereo reads four frames at a time, mixing two quads of voices at once.
// Off, it takes the baseline path everywhere. Both give the same results.
void samplerUseWideVectors(bool on) noexcept;

// Key-release noise voices.
void startNoiseVoice(SePart &p, int key, float loudness);
void renderNoiseVoices(SePart &p, float *buf, int n);

}  // namespace se
