/*
 * Restarts the engine, times repeated renders into one reused buffer and turns the time into a
 * share of real time; shutting the engine down afterwards is left to the caller.
 */
#include "engine_render.h"

#include <vector>

#include "orvalis_engine.h"

namespace se_bench {

bool startEngine(benchmark::State &state) {
    se_shutdown();
    // Any other rate counts as failure, since the "rt" figure divides by kRate.
    if (se_init(kRate, 0, 1) == kRate) return true;
    state.SkipWithError("engine did not start in external mode");
    return false;
}

void countRealTime(benchmark::State &state) {
    // Audio seconds rendered over CPU time, inverted: 256 frames last 5.33 ms, so calls taking
    // 1.33 ms give 0.25.
    state.counters["rt"] = benchmark::Counter(double(state.iterations()) * kFrames / kRate,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void timeRenders(benchmark::State &state) {
    // Two floats per frame.
    std::vector<float> buf(2 * kFrames);
    se_render(buf.data(), kFrames);
    for (auto _ : state) {
        se_render(buf.data(), kFrames);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    countRealTime(state);
}

}  // namespace se_bench
