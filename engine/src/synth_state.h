// The synthesizer's one record, shared by its event half (synth.cpp) and its
// audio half (synth_render.cpp). Audio thread only.
#pragma once
#include <cstdint>

#include "dsp.h"

namespace se {

constexpr int kSynthVoices = 64;
constexpr int kSynthTables = 5;

// One state-variable filter stage: coefficients and its two integrators.
struct SvfStage {
    float g, k, a1, a2, a3;
    float z1, z2;
};

struct SynthVoice {
    int32_t active, note, released;
    int32_t wave, filterType;  // taken at note-on
    int32_t table;             // band-limit level 0..4
    uint64_t startFrame;       // age, for stealing
    float freq, targetFreq, glideCoef;
    float phase1, phase2, subPhase, modPhase;
    int32_t stage;  // 1 attack, 3 decay toward sustain, 4 release
    float ampEnv, filterEnv, velGain;
    float attackStep, filterAttackStep;
    float decayCoef, filterDecayCoef, sustain;
    float releaseCoef, filterReleaseCoef;
    float keyTrackCents;
    SvfStage first, second;
    uint64_t releaseDue;    // a note-off held back until this frame; 0 none
    float heldBackRelease;  // its release time in seconds
};

struct SynthState {
    // Settings.
    int32_t wave, filterType;
    float detune, lfoRate, lfoDepth, shape, glide;
    float cutoff, res, drive, driveGain, driveMakeup, fenv;
    float attack, decay, sustain, release, velSens;  // ms, ms, percent, ms, percent
    int32_t polyphony;
    bool osc;
    bool layerOn[2];       // sample layers A (part 2) and B (part 3)
    float layerVol[2];     // dB
    float layerTarget[2];  // linear gain of layerVol

    // Running state.
    float lfoPhase, cutoffSmoothed;
    float layerGain[2];  // smoothed
    float tuningCents, wheelVibrato, wheelCutoff;
    float lastFreq;        // for glide
    int32_t activeVoices;  // audio thread writes, meters read: shared access
    bool tablesDirty;
    float tables[kSynthTables][kSineSize + 1];
    SynthVoice voices[kSynthVoices];

    // Sustain pedal, kept by event dispatch.
    bool pedalDown, pedalEnabled;
    bool pedalHold[128];
};

extern SynthState gSynth;

// Rebuilds the five tables from the shape setting and clears the dirty flag.
void buildSynthWavetables() noexcept;
// Clears the scope ring (part of the synth's reset).
void clearScope() noexcept;

}  // namespace se
