// Empty steps until the synthesizer is built.
#include "synth.h"

namespace se {

void synthInit() noexcept {}
void synthNoteOn(int, int) noexcept {}
void synthNoteOff(int) noexcept {}
void synthPedal(float) noexcept {}
void synthSetTuning(float) noexcept {}
void synthSetWheel(float, float) noexcept {}
void synthPanic(int) noexcept {}
void synthSet(int, float) noexcept {}
bool synthOscillatorsOn() noexcept { return false; }
bool synthLayerOn(int) noexcept { return false; }
int synthActiveVoices() noexcept { return 0; }
void synthRender(float *, float *, int) noexcept {}

}  // namespace se
