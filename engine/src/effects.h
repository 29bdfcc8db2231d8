// Master effects, piano resonance and lid. Audio thread only.
#pragma once

namespace se {

void effectsInit() noexcept;
// The master volume and tempo ids, and the master effects' ids.
void masterSet(int id, float value) noexcept;
void effectsSet(int id, float value) noexcept;
void effectsSetReverbWheel(float amount) noexcept;
// Modulation, delay and amp simulator on the FX bus.
void effectsPre(float *fxBus, int n) noexcept;
// Compressor, reverb, master EQ, master volume with limiter, clip and peaks.
void effectsPost(float *bus, int n) noexcept;

void pianoFxInit() noexcept;
// The piano's resonance, lid position and lid cut-off ids.
void pianoFxSet(int id, float value) noexcept;
void pianoResonance(float *buf, int n) noexcept;
void pianoLid(float *buf, int n) noexcept;

}  // namespace se
