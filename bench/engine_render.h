// What the engine render benchmarks share: the engine in external mode at
// 48 kHz, timed in 256-frame calls.
#pragma once

#include <benchmark/benchmark.h>

namespace se_bench {

inline constexpr int kRate = 48000;
inline constexpr int kFrames = 256;

// A fresh engine in external mode; false (and the benchmark skipped) when
// it does not start.
bool startEngine(benchmark::State &state);

// The "rt" counter: the fraction of real time one core spends on the
// 256-frame calls timed so far.
void countRealTime(benchmark::State &state);

// Applies what is queued with one untimed call, then times 256-frame calls.
void timeRenders(benchmark::State &state);

}  // namespace se_bench
