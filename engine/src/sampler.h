// The six sampler parts (SE_PART_ names) and the four layer channel strips
// (strip = SE_LAYER_ name of its layer). Audio thread only.
#pragma once
#include <cstdint>

#include "orvalis_engine.h"

namespace se {

struct SeInstrument;

constexpr int kParts = SE_PARTS;
constexpr int kStrips = SE_STRIPS;

// Part settings that parameter ids write (values already converted).
enum class PartSetting {
    Sus,
    Release,
    Detune,
    Dyn,
    Soft,
    Noise,
    Veltrack,
    Offset,
    Vibrato,
    Filter,
    Cutoff,
    Polyphony,
    Transpose,
};

void partsInit() noexcept;
void partNoteOn(int part, int note, int velocity) noexcept;
// Note-off through the part's note map, with the pedal-hold rule.
void partKeyOff(int part, int note) noexcept;
void partPedal(int part, float level) noexcept;
// Applies the note-offs held back for the minimum note length that are due.
void partsReleaseDue() noexcept;
void partControlChange(int part, int controller, int value, int previous) noexcept;
void partSetTuning(int part, float cents) noexcept;
void partSetWheelVibrato(int part, float amount) noexcept;
void partSetInstrument(int part, SeInstrument *instrument) noexcept;
void partPanic(int part, int mode) noexcept;
void partSet(int part, PartSetting setting, float value) noexcept;
int partActiveVoices(int part) noexcept;
// The part's continuous sustain-pedal level 0..1 while its pedal is enabled
// (.sus), else 0. Read by the piano resonance.
float partSustainLevel(int part) noexcept;
// Adds the part's voices into an interleaved stereo buffer of n frames.
void renderPartVoices(int part, float *buf, int n) noexcept;

// Layer channel strips.
void stripsInit() noexcept;
// index: an SE_STRIP_ index but the pedal switch (voices = the layer's
// sounding voices at that moment, for SE_STRIP_ON_TAIL).
void stripSet(int strip, int index, float value, int voices) noexcept;
void partChannelStrip(int strip, const float *src, float *fxBus, float *dryBus, int n, int voices) noexcept;

}  // namespace se
