// The six sampler parts (0 piano, 1 sample, 2 synth A, 3 synth B, 4 organ
// samples, 5 pad) and the four layer channel strips. Audio thread only.
#pragma once
#include <cstdint>

namespace se {

struct SeInstrument;

constexpr int kParts = 6;
constexpr int kStrips = 4;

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

// Layer channel strips (0 piano, 1 organ, 2 synth, 3 sample).
void stripsInit() noexcept;
// index: 0 on, 1 level, 2 pan, 3 tone, 4 route, 6 seamless on (voices = the
// layer's sounding voices at that moment).
void stripSet(int strip, int index, float value, int voices) noexcept;
void partChannelStrip(int strip, const float *src, float *fxBus, float *dryBus, int n, int voices) noexcept;

}  // namespace se
