// Master effects, piano resonance and lid. Audio thread only.
#pragma once

namespace se {

void effectsInit() noexcept;
// Master ids 0..1 (volume, tempo) and effect ids 500..599 (index = id - 500).
void masterSet(int index, float value) noexcept;
void effectsSet(int index, float value) noexcept;
void effectsSetReverbWheel(float amount) noexcept;
// Modulation, delay and amp simulator on the FX bus.
void effectsPre(float *fxBus, int n) noexcept;
// Compressor, reverb, master EQ, master volume with limiter, clip and peaks.
void effectsPost(float *bus, int n) noexcept;

void pianoFxInit() noexcept;
// index 21..25 of the piano group (resonance, lid position and cut-offs).
void pianoFxSet(int index, float value) noexcept;
void pianoResonance(float *buf, int n) noexcept;
void pianoLid(float *buf, int n) noexcept;

}  // namespace se
