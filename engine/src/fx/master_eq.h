// Four-band master EQ. Audio thread only.
#pragma once

namespace se {

void masterEqInit() noexcept;
// Ids SE_PARAM_EQ_ON .. SE_PARAM_EQ_HIGH.
void masterEqSet(int id, float value) noexcept;
void masterEqProcess(float *bus, int n) noexcept;

}  // namespace se
