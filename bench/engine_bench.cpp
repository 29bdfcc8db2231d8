// Engine render cost in external mode at 48 kHz.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvalis_engine.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 256;

// One 256-frame call of the idle engine: no notes, every setting at its
// default. The budget is the buffer's duration, 5.33 ms.
void BM_IdleRender256(benchmark::State &state) {
    se_shutdown();
    if (se_init(kRate, 0, 1) != kRate) {
        state.SkipWithError("engine did not start in external mode");
        return;
    }
    std::vector<float> buf(2 * kFrames);
    for (auto _ : state) {
        se_render(buf.data(), kFrames);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    se_shutdown();
}
BENCHMARK(BM_IdleRender256);

}  // namespace
