// Organ and synth render cost through the whole engine in external mode at
// 48 kHz. The "rt" counter is the fraction of real time one core spends.
#include <benchmark/benchmark.h>

#include "engine_render.h"
#include "orvalis_engine.h"

namespace {

using namespace se_bench;

void renderLoop(benchmark::State &state) {
    timeRenders(state);
    se_shutdown();
}

// 61 keys held (C2..C7) with the full registration, percussion and the
// rotary speaker at its fast speed.
void BM_Organ61Keys(benchmark::State &state) {
    if (!startEngine(state)) return;
    se_param(200, 1);  // organ layer on
    for (int id = 210; id <= 218; ++id) se_param(id, 8);
    se_param(219, 1);  // percussion
    se_param(223, 2);  // rotary fast
    for (int note = 36; note <= 96; ++note) se_note_on(1, note, 100);
    renderLoop(state);
}
BENCHMARK(BM_Organ61Keys);

// The synth at its full oscillator polyphony of 64 voices, detuned
// oscillators, per wave mode (0 saw, 1 square, 2 FM, 3 wavetable).
void BM_Synth64Voices(benchmark::State &state) {
    if (!startEngine(state)) return;
    se_param(300, 1);  // synth layer on
    se_param(326, 64);
    se_param(310, static_cast<float>(state.range(0)));
    se_param(323, 100);  // full sustain keeps every voice busy
    for (int note = 30; note < 94; ++note) se_note_on(2, note, 100);
    renderLoop(state);
}
BENCHMARK(BM_Synth64Voices)->DenseRange(0, 3);

}  // namespace
