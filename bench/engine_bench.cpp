// Engine render cost in external mode at 48 kHz.
#include <benchmark/benchmark.h>

#include "engine_render.h"
#include "orvalis_engine.h"

namespace {

using namespace se_bench;

// One 256-frame call of the idle engine: no notes, every setting at its
// default. The budget is the buffer's duration, 5.33 ms.
void BM_IdleRender256(benchmark::State &state) {
    if (!startEngine(state)) return;
    timeRenders(state);
    se_shutdown();
}
BENCHMARK(BM_IdleRender256);

}  // namespace
