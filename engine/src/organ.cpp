// Empty steps until the organ is built.
#include "organ.h"

namespace se {

void organInit() noexcept {}
void organNoteOn(int) noexcept {}
void organNoteOff(int) noexcept {}
void organPedal(float) noexcept {}
void organSetTuning(float) noexcept {}
void organPanic() noexcept {}
void organSet(int, float) noexcept {}
bool organSampleMode() noexcept { return false; }
int organActiveVoices() noexcept { return 0; }
void organRender(float *, int) noexcept {}

}  // namespace se
