// Organ and synth render cost through the whole engine in external mode at
// 48 kHz. The "rt" counter is the fraction of real time one core spends.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvalis_engine.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 256;

bool startEngine(benchmark::State &state) {
    se_shutdown();
    if (se_init(kRate, 0, 1) == kRate) return true;
    state.SkipWithError("engine did not start in external mode");
    return false;
}

void renderLoop(benchmark::State &state) {
    std::vector<float> buf(2 * kFrames);
    se_render(buf.data(), kFrames);  // applies the queued settings and notes
    for (auto _ : state) {
        se_render(buf.data(), kFrames);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.counters["rt"] = benchmark::Counter(double(state.iterations()) * kFrames / kRate,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
