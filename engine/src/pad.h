// The chord pad's level: a smoothed volume and a gate that fades part 5 in
// and out. Audio thread only.
#pragma once

namespace se {

void padInit() noexcept;
// The pad's own ids: volume, fade time, reset and on.
void padSet(int id, float value) noexcept;
// Renders part 5 into scratch and adds it to the dry bus with the pad gain.
void padRender(float *scratch, float *dryBus, int n) noexcept;

}  // namespace se
