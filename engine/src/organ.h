// Tonewheel organ on note layer 1. Audio thread only.
#pragma once

namespace se {

void organInit() noexcept;
void organNoteOn(int note) noexcept;
void organNoteOff(int note) noexcept;
void organPedal(float level) noexcept;
void organSetTuning(float cents) noexcept;
void organPanic() noexcept;
// index = id - 200 (5 = .sus, 10..26 the organ's own table).
void organSet(int index, float value) noexcept;
bool organSampleMode() noexcept;  // organ.smp: notes go to part 4
int organActiveVoices() noexcept;
// Adds the drawbar organ (percussion, click, drive, rotary) into buf.
void organRender(float *buf, int n) noexcept;

}  // namespace se
