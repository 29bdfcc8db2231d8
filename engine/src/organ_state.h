// The tonewheel organ's one record, shared by its event half (organ.cpp) and
// its audio half (organ_render.cpp). Audio thread only.
#pragma once
#include <cstdint>

#include "dsp.h"

namespace se {

constexpr int kOrganVoices = 64;
constexpr int kOrganTables = 7;
constexpr int kDrawbars = 9;
constexpr int kHornDelay = 2048;

struct ToneWheelVoice {
    int32_t active;
    int32_t note;
    int32_t released;
    float phase;      // 0..1 in the table period
    float phaseStep;  // cycles per sample of the 16' fundamental
    float amp;
    float ampTarget;
    float ampCoef;
    int32_t table;  // 0 fullest .. 6 only 16' and 8'
    uint64_t startFrame;
    uint64_t releaseDue;  // a note-off held back until this frame; 0 none
};

struct OrganState {
    // Settings.
    float drawbars[kDrawbars];
    bool perc, percSoft, percFast, perc3;
    int32_t rotary;  // 0 stop, 1 slow, 2 fast
    float drive, driveGain, driveMakeup;
    float click;
    float tuningCents, pitchRatio;

    // Wavetables, one period of 2048 points plus a guard point.
    float tables[kOrganTables][kSineSize + 1];
    bool tablesDirty;

    ToneWheelVoice voices[kOrganVoices];
    int32_t activeVoices;  // audio thread writes, meters read: shared access

    // Percussion and click: single shared generators.
    float percPhase, percStep, percAmp, percDecay;
    float clickAmp;

    // Rotary speaker.
    float hornPhase, drumPhase;
    float hornSpeed, drumSpeed, hornTarget, drumTarget;  // Hz
    float lp1, lp2;                                      // crossover
    float hornDelay[kHornDelay];
    int32_t hornWrite;

    // Sustain pedal, kept by event dispatch.
    bool pedalDown, pedalEnabled;
    bool pedalHold[128];
    int32_t heldKeys;
};

extern OrganState gOrgan;

// Rebuilds the seven tables from the drawbars and clears the dirty flag.
void buildOrganWavetables() noexcept;

}  // namespace se
