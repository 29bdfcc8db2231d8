// Engine render cost in external mode at 48 kHz.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvalis_engine.h"

namespace {

void startEngine() {
    se_shutdown();
    se_init(48000, 0, 1);
}

void BM_IdleRender256(benchmark::State &state) {
    startEngine();
    std::vector<float> buf(2 * 256);
    for (auto _ : state) {
        se_render(buf.data(), 256);
        benchmark::DoNotOptimize(buf.data());
    }
    // Fraction of real time: 256 frames last 5.333 ms at 48 kHz.
    state.counters["frames"] = benchmark::Counter(256.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleRender256);

}  // namespace
