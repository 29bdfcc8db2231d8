// The whole engine under a heavy stage load at 48 kHz in 256-frame calls:
// piano part with 128 sounding voices and the sustain pedal driving the
// string resonance, organ with 10 keys, synth with 8 voices and every master
// effect on. The "rt" counter is the fraction of real time one core spends.
#include <benchmark/benchmark.h>

#include <vector>

#include "effects.h"
#include "engine_render.h"
#include "orvalis_engine.h"
#include "sample_fixtures.h"

namespace {

using namespace se_bench;

// A stereo sine of one second, looped whole (440 cycles), on every key.
int32_t loopedPiano() {
    int32_t sample = se_test::makeSine(440, kRate, kRate, 2);
    SeRegion region = se_test::neutralRegion(sample, 69);
    region.loopMode = 2;  // continuous
    region.loopStart = 0;
    region.loopEnd = kRate;
    return se_test::slotRegions(0, {region}) > 0 ? sample : 0;
}

void allEffectsOn() {
    for (int id : {500, 510, 520, 530, 540, 550}) se_param(id, 1);
    se_param(501, 2);   // phaser: the costliest modulation
    se_param(121, 60);  // string resonance
    se_param(122, 0);   // lid closed: its filter runs
}

void BM_StageHeavy(benchmark::State &state) {
    if (!startEngine(state)) return;
    se_test::SampleId sample(loopedPiano());
    if (sample.id <= 0) {
        state.SkipWithError("piano instrument could not be made");
        return;
    }
    se_param(120, 128);  // piano polyphony
    se_param(200, 1);    // organ layer on
    se_param(300, 1);    // synth layer on
    se_param(323, 100);  // synth sustain keeps its voices busy
    allEffectsOn();
    se_pedal(0, 1);
    for (int note = 0; note < 128; ++note) se_note_on(0, note, 100);
    for (int note = 48; note < 58; ++note) se_note_on(1, note, 100);
    for (int note = 60; note < 68; ++note) se_note_on(2, note, 100);
    std::vector<float> buf(2 * kFrames);
    se_render(buf.data(), kFrames);  // applies the queued settings and notes
    float meters[SE_METERS];
    se_meters(meters);
    state.counters["piano_voices"] = meters[SE_METER_VOICES + SE_LAYER_PIANO];
    state.counters["organ_voices"] = meters[SE_METER_VOICES + SE_LAYER_ORGAN];
    state.counters["synth_voices"] = meters[SE_METER_VOICES + SE_LAYER_SYNTH];
    timeRenders(state);
    se_panic(1);
    se_render(buf.data(), kFrames);
    se_test::clearParts();
    se_shutdown();
}
BENCHMARK(BM_StageHeavy)->Unit(benchmark::kMicrosecond);

// The master chain alone, every stage on, over a noise bus: 256 frames in
// sub-blocks of 32 as the renderer runs it.
void BM_MasterChainAllOn(benchmark::State &state) {
    se_shutdown();
    se_init(kRate, 0, 1);
    allEffectsOn();
    std::vector<float> buf(2 * kFrames);
    se_render(buf.data(), 0);
    std::vector<float> noise(2 * kFrames);
    uint32_t seed = 7;
    for (float &v : noise) v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    for (auto _ : state) {
        buf = noise;
        for (int i = 0; i < kFrames; i += 32) {
            se::effectsPre(buf.data() + 2 * i, 32);
            se::effectsPost(buf.data() + 2 * i, 32);
        }
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    countRealTime(state);
    se_shutdown();
}
BENCHMARK(BM_MasterChainAllOn)->Unit(benchmark::kMicrosecond);

}  // namespace
