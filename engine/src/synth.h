// Synthesizer on note layer 2: oscillator voices plus sample layers A and B
// (parts 2 and 3). Audio thread only.
#pragma once

namespace se {

void synthInit() noexcept;
void synthNoteOn(int note, int velocity) noexcept;
void synthNoteOff(int note) noexcept;
// Releases the voices whose held-back note-off is due, unless the pedal went
// down meanwhile: then it holds them.
void synthReleaseDue() noexcept;
void synthPedal(float level) noexcept;
void synthSetTuning(float cents) noexcept;
void synthSetWheel(float cutoffAmount, float vibratoAmount) noexcept;
void synthPanic(int mode) noexcept;
// The synth's ids: its own table (oscillators, sample layer switches and
// volumes) and its pedal switch.
void synthSet(int id, float value) noexcept;
bool synthOscillatorsOn() noexcept;
bool synthLayerOn(int layer) noexcept;  // 0 = A (part 2), 1 = B (part 3)
int synthActiveVoices() noexcept;
// Adds oscillator voices and layers A and B into buf; tmp is scratch of
// 2 * 32 floats.
void synthRender(float *buf, float *tmp, int n) noexcept;

// Any thread: copies the min(n, 512) most recent samples of the oscillator
// scope ring into out, oldest first, and returns how many it copied (0 when
// n <= 0 or out is null). Never blocks; a copy may mix two sub-blocks.
int synthScopeCopy(float *out, int n) noexcept;

}  // namespace se
