// Empty steps until the master effects are built: the master bus passes
// through unchanged.
#include "effects.h"

namespace se {

void effectsInit() noexcept {}
void masterSet(int, float) noexcept {}
void effectsSet(int, float) noexcept {}
void effectsSetReverbWheel(float) noexcept {}
void effectsPre(float *, int) noexcept {}
void effectsPost(float *, int) noexcept {}
void pianoFxInit() noexcept {}
void pianoFxSet(int, float) noexcept {}
void pianoResonance(float *, int) noexcept {}
void pianoLid(float *, int) noexcept {}

}  // namespace se
