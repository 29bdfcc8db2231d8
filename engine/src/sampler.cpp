// Empty steps until the sampler is built.
#include "sampler.h"

namespace se {

void partsInit() noexcept {}
void partNoteOn(int, int, int) noexcept {}
void partKeyOff(int, int) noexcept {}
void partPedal(int, float) noexcept {}
void partControlChange(int, int, int, int) noexcept {}
void partSetTuning(int, float) noexcept {}
void partSetWheelVibrato(int, float) noexcept {}
void partSetInstrument(int, SeInstrument *) noexcept {}
void partPanic(int, int) noexcept {}
void partSet(int, PartSetting, float) noexcept {}
// Always zero, so callers see no part as sounding.
int partActiveVoices(int) noexcept { return 0; }
// Leaves buf as it came in; clearing it is up to the caller.
void renderPartVoices(int, float *, int) noexcept {}
void stripsInit() noexcept {}
void stripSet(int, int, float, int) noexcept {}
// Writes neither bus, so src goes no further and whatever fxBus and dryBus already hold stays.
void partChannelStrip(int, const float *, float *, float *, int, int) noexcept {}

}  // namespace se
