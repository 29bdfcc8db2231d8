// Sampler voice cost at 48 kHz: 256 looped stereo voices on one part with the
// voice filter on, in nanoseconds per voice per frame; beside it FluidSynth
// playing looped samples of a General MIDI SoundFont with its filter (always
// on) and effects off, per (mono) voice per frame.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cstdint>
#include <random>
#include <vector>

#include "orvalis_engine.h"
#include "sample_fixtures.h"
#include "sampler.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 32;

// 2 s of seeded stereo noise, looped over most of its length.
int32_t noiseSample() {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> dist(-12000, 12000);
    std::vector<int16_t> pcm(2 * 96000);
    for (int16_t &x : pcm) x = static_cast<int16_t>(dist(rng));
    return se_sample_pcm16(pcm.data(), 96000, 2, kRate);
}

SeRegion loopedRegion(int32_t sample) {
    SeRegion r = se_test::neutralRegion(sample, 68);
    r.loopMode = 2;
    r.loopStart = 4800;
    r.loopEnd = 91200;
    r.cutoff = 6000;
    r.resonance = 3;
    return r;
}

// Keys 36..99, four voices each.
void startOrvalis() {
    se_shutdown();
    se_init(kRate, 0, 1);
    static int32_t sample = noiseSample();
    std::vector<SeRegion> regions(4, loopedRegion(sample));
    static int32_t inst = se_inst_create(regions.data(), 4, nullptr, 0);
    se_slot(0, inst);
    se_param(120, 256);
    for (int key = 36; key < 100; ++key) se_note_on(0, key, 100);
    float none[2];
    se_render(none, 0);
}

void BM_SamplerPart256Voices(benchmark::State &state) {
    startOrvalis();
    float buf[2 * kBlock];
    for (auto _ : state) {
        se::renderPartVoices(0, buf, kBlock);
        benchmark::DoNotOptimize(buf);
    }
    state.counters["voices"] = se::partActiveVoices(0);
    state.counters["ns_per_voice_frame"] = benchmark::Counter(
        double(se::partActiveVoices(0)) * kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SamplerPart256Voices);

// The whole engine render with the same voices (strip and master path included).
void BM_EngineRender256Voices(benchmark::State &state) {
    startOrvalis();
    std::vector<float> buf(2 * 256);
    for (auto _ : state) {
        se_render(buf.data(), 256);
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["ns_per_voice_frame"] = benchmark::Counter(
        double(se::partActiveVoices(0)) * 256, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineRender256Voices);

void BM_FluidSynth256Voices(benchmark::State &state) {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_settings_t *settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t *synth = new_fluid_synth(settings);
    if (fluid_synth_sfload(synth, "/usr/share/sounds/sf2/FluidR3_GM.sf2", 1) < 0) {
        state.SkipWithError("FluidR3_GM.sf2 not installed");
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return;
    }
    // Sustained, looped presets (organ, strings) on four channels.
    const int programs[] = {19, 48, 16, 52};
    for (int ch = 0; ch < 4; ++ch) fluid_synth_program_change(synth, ch, programs[ch]);
    for (int key = 36; key < 100 && fluid_synth_get_active_voice_count(synth) < 256; ++key) {
        for (int ch = 0; ch < 4; ++ch) fluid_synth_noteon(synth, ch, key, 100);
    }
    std::vector<float> left(256), right(256);
    fluid_synth_write_float(synth, 256, left.data(), 0, 1, right.data(), 0, 1);
    int voices = fluid_synth_get_active_voice_count(synth);
    for (auto _ : state) {
        fluid_synth_write_float(synth, 256, left.data(), 0, 1, right.data(), 0, 1);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["voices"] = voices;
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(double(voices) * 256, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}
BENCHMARK(BM_FluidSynth256Voices);

}  // namespace
