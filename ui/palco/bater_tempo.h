#pragma once
// Tap tempo: every tap button of the app feeds one list of taps, so taps on
// the header and on the delay panel count together.
#include <cstdint>
#include <vector>

namespace palco {

// Records a tap now (the screens' stopwatch) and, from the second tap of a
// series on, sets master.tempo to the mean of the last taps' intervals.
void baterTempo();

// The taps of the run, in ms of the stopwatch; at most the last five.
std::vector<std::int64_t> &_toques();

}  // namespace palco
