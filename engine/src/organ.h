// Tonewheel organ on note layer 1. Audio thread only.
#pragma once

namespace se {

void organInit() noexcept;
void organNoteOn(int note) noexcept;
void organNoteOff(int note) noexcept;
// Releases the voices whose held-back note-off is due, unless the pedal went
// down meanwhile: then it holds them.
void organReleaseDue() noexcept;
void organPedal(float level) noexcept;
void organSetTuning(float cents) noexcept;
void organPanic() noexcept;
// The organ's ids: its own table up to SE_PARAM_ORGAN_SMP and its pedal switch.
void organSet(int id, float value) noexcept;
bool organSampleMode() noexcept;  // organ.smp: notes go to part 4
int organActiveVoices() noexcept;
// Adds the drawbar organ (percussion, click, drive, rotary) into buf.
void organRender(float *buf, int n) noexcept;

}  // namespace se
