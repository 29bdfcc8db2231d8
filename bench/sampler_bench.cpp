// Sampler voice cost at 48 kHz: 256 looped stereo voices on one part with the
// voice filter on (and off), in nanoseconds per voice per frame. Beside it FluidSynth
// (4th-order interpolation, effects off) playing the same notes, with the
// filter and without: the same stereo noise and loop, keys and layers, cutoff and
// resonance, from a SoundFont written here. FluidSynth plays a stereo sample
// as two mono voices, so both also report the cost per note (key pressed).
// A second FluidSynth run plays sustained General MIDI presets instead.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "orvalis_engine.h"
#include "sample_fixtures.h"
#include "sampler.h"
#include "sampler/part.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 32;
constexpr int kFrames = 96000;
constexpr int kLoopStart = 4800, kLoopEnd = 91200;
constexpr int kRootKey = 68;
constexpr float kCutoff = 6000, kResonanceDb = 3;
constexpr int kLayers = 4;               // voices each key starts
constexpr int kLowKey = 36, kKeys = 64;  // 36..99: 256 stereo voices

// 2 s of seeded stereo noise, interleaved.
const std::vector<int16_t> &noise() {
    static const std::vector<int16_t> pcm = [] {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> dist(-12000, 12000);
        std::vector<int16_t> x(2 * kFrames);
        for (int16_t &s : x) s = static_cast<int16_t>(dist(rng));
        return x;
    }();
    return pcm;
}

// How the voices' gains go: held at full sustain, or falling through a long
// decay, so that every frame has gains of its own.
enum class Gains { kHeld, kFalling };

SeRegion loopedRegion(int32_t sample, bool filter, Gains gains = Gains::kHeld) {
    SeRegion r = se_test::neutralRegion(sample, kRootKey);
    if (gains == Gains::kFalling) {
        r.decay = 60;
        r.sustain = 0;
    }
    r.loopMode = 2;
    r.loopStart = kLoopStart;
    r.loopEnd = kLoopEnd;
    if (filter) {
        r.cutoff = kCutoff;
        r.resonance = kResonanceDb;
    }
    return r;
}

void startOrvalis(bool filter = true, Gains gains = Gains::kHeld) {
    se_shutdown();
    se_init(kRate, 0, 1);
    static int32_t sample = se_sample_pcm16(noise().data(), kFrames, 2, kRate);
    auto instrument = [](bool filtered, Gains g) {
        std::vector<SeRegion> regions(kLayers, loopedRegion(sample, filtered, g));
        return se_inst_create(regions.data(), kLayers, nullptr, 0);
    };
    static int32_t filtered = instrument(true, Gains::kHeld), plain = instrument(false, Gains::kHeld);
    static int32_t falling = instrument(true, Gains::kFalling);
    se_slot(0, gains == Gains::kFalling ? falling : filter ? filtered : plain);
    se_param(120, 256);
    for (int key = kLowKey; key < kLowKey + kKeys; ++key) se_note_on(0, key, 100);
    float none[2];
    se_render(none, 0);
}

// ns per voice per frame and per note (key pressed) per frame.
void report(benchmark::State &state, int voices, int notes, int framesPerIteration) {
    const auto perFrame = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    state.counters["voices"] = voices;
    state.counters["notes"] = notes;
    state.counters["ns_per_voice_frame"] = benchmark::Counter(double(voices) * framesPerIteration, perFrame);
    state.counters["ns_per_note_frame"] = benchmark::Counter(double(notes) * framesPerIteration, perFrame);
}

void renderPart(benchmark::State &state, bool wide, bool filter = true, Gains gains = Gains::kHeld) {
    startOrvalis(filter, gains);
    se::samplerUseWideVectors(wide);
    float buf[2 * kBlock];
    for (auto _ : state) {
        se::renderPartVoices(0, buf, kBlock);
        benchmark::DoNotOptimize(buf);
    }
    se::samplerUseWideVectors(true);
    report(state, se::partActiveVoices(0), kKeys, kBlock);
}

void BM_SamplerPart256Voices(benchmark::State &state) { renderPart(state, true); }
BENCHMARK(BM_SamplerPart256Voices);

// The same on the baseline path that processors without AVX2 take.
void BM_SamplerPart256VoicesBaseline(benchmark::State &state) { renderPart(state, false); }
BENCHMARK(BM_SamplerPart256VoicesBaseline);

// The same voices with the voice filter off, on both paths.
void BM_SamplerPart256VoicesNoFilter(benchmark::State &state) { renderPart(state, true, false); }
BENCHMARK(BM_SamplerPart256VoicesNoFilter);
void BM_SamplerPart256VoicesNoFilterBaseline(benchmark::State &state) { renderPart(state, false, false); }
BENCHMARK(BM_SamplerPart256VoicesNoFilterBaseline);

// The filtered voices in a long decay, as a piano's notes are, with gains
// that move every frame (no FluidSynth counterpart).
void BM_SamplerPart256VoicesFalling(benchmark::State &state) { renderPart(state, true, true, Gains::kFalling); }
BENCHMARK(BM_SamplerPart256VoicesFalling);

// The whole engine render with the same voices (strip and master path included).
void BM_EngineRender256Voices(benchmark::State &state) {
    startOrvalis();
    std::vector<float> buf(2 * 256);
    for (auto _ : state) {
        se_render(buf.data(), 256);
        benchmark::DoNotOptimize(buf.data());
    }
    report(state, se::partActiveVoices(0), kKeys, 256);
}
BENCHMARK(BM_EngineRender256Voices);

// --- A SoundFont 2 file with the same notes -------------------------------

struct Bytes {
    std::string data;
    Bytes &u16(int v) {
        data += char(v & 0xff);
        data += char((v >> 8) & 0xff);
        return *this;
    }
    Bytes &u32(uint32_t v) { return u16(int(v & 0xffff)).u16(int(v >> 16)); }
    Bytes &text(const char *s, size_t size) {  // zero-padded to size
        std::string t(s);
        t.resize(size, '\0');
        data += t;
        return *this;
    }
    Bytes &add(const Bytes &b) {
        data += b.data;
        return *this;
    }
};

Bytes chunk(const char *id, const Bytes &body) {
    Bytes b;
    b.text(id, 4).u32(uint32_t(body.data.size())).add(body);
    if (body.data.size() % 2) b.data += '\0';
    return b;
}

Bytes list(const char *type, const std::vector<Bytes> &chunks) {
    Bytes body;
    body.text(type, 4);
    for (const Bytes &c : chunks) body.add(c);
    return chunk("LIST", body);
}

enum Generator {
    kFilterFc = 8,
    kFilterQ = 9,
    kPan = 17,
    kInstrumentGen = 41,
    kSampleIdGen = 53,
    kSampleModes = 54,
    kRootKeyGen = 58,
};

Bytes sampleHeader(const char *name, uint32_t start, int link, int type) {
    Bytes b;
    b.text(name, 20).u32(start).u32(start + kFrames).u32(start + kLoopStart).u32(start + kLoopEnd).u32(kRate);
    b.data += char(kRootKey);
    b.data += '\0';
    return b.u16(link).u16(type);
}

// Left and right channels as two linked samples, each followed by the 46
// zero points the format asks for; kLayers zone pairs over every key. Without
// the filter, the zones keep the format's default cutoff (about 20 kHz).
std::string soundFont(bool filter) {
    const std::vector<int16_t> &pcm = noise();
    const uint32_t gap = 46, rightStart = kFrames + gap;
    Bytes smpl;
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < kFrames; ++i) smpl.u16(pcm[2 * i + ch] & 0xffff);
        for (uint32_t i = 0; i < gap; ++i) smpl.u16(0);
    }
    const int fcCents = int(std::lround(1200 * std::log2(kCutoff / 8.176)));
    Bytes igen, ibag;
    int gens = 0, zones = 0;
    for (int layer = 0; layer < kLayers; ++layer) {
        for (int ch = 0; ch < 2; ++ch) {
            ibag.u16(gens).u16(0);
            ++zones;
            const int g[][2] = {{kFilterFc, fcCents},    {kFilterQ, int(kResonanceDb * 10)},
                                {kPan, ch ? 500 : -500}, {kSampleModes, 1},
                                {kRootKeyGen, kRootKey}, {kSampleIdGen, ch}};
            for (const auto &p : g) {
                if (!filter && (p[0] == kFilterFc || p[0] == kFilterQ)) continue;
                igen.u16(p[0]).u16(p[1] & 0xffff);
                ++gens;
            }
        }
    }
    ibag.u16(gens).u16(0);
    igen.u16(0).u16(0);
    Bytes phdr, pbag, pgen, inst, shdr, mod;
    phdr.text("Noise", 20).u16(0).u16(0).u16(0).u32(0).u32(0).u32(0);
    phdr.text("EOP", 20).u16(0).u16(0).u16(1).u32(0).u32(0).u32(0);
    pbag.u16(0).u16(0).u16(1).u16(0);
    pgen.u16(kInstrumentGen).u16(0).u16(0).u16(0);
    inst.text("Noise", 20).u16(0).text("EOI", 20).u16(zones);
    mod.text("", 10);
    shdr.add(sampleHeader("NoiseL", 0, 1, 4)).add(sampleHeader("NoiseR", rightStart, 0, 2));
    shdr.text("EOS", 46);
    Bytes version, engine, name;
    version.u16(2).u16(1);
    engine.text("EMU8000", 8);
    name.text("Bench", 6);
    Bytes body;
    body.text("sfbk", 4);
    body.add(list("INFO", {chunk("ifil", version), chunk("isng", engine), chunk("INAM", name)}));
    body.add(list("sdta", {chunk("smpl", smpl)}));
    body.add(list(
        "pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", mod), chunk("pgen", pgen), chunk("inst", inst),
                 chunk("ibag", ibag), chunk("imod", mod), chunk("igen", igen), chunk("shdr", shdr)}));
    return chunk("RIFF", body).data;
}

// --- FluidSynth ----------------------------------------------------------

struct Fluid {
    fluid_settings_t *settings = new_fluid_settings();
    fluid_synth_t *synth = nullptr;
    explicit Fluid(int polyphony) {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_settings_setnum(settings, "synth.sample-rate", kRate);
        fluid_settings_setint(settings, "synth.polyphony", polyphony);
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        synth = new_fluid_synth(settings);
        fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_4THORDER);
    }
    ~Fluid() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    void run(benchmark::State &state, int notes) {
        std::vector<float> left(256), right(256);
        fluid_synth_write_float(synth, 256, left.data(), 0, 1, right.data(), 0, 1);
        const int voices = fluid_synth_get_active_voice_count(synth);
        for (auto _ : state) {
            fluid_synth_write_float(synth, 256, left.data(), 0, 1, right.data(), 0, 1);
            benchmark::DoNotOptimize(left.data());
        }
        report(state, voices, notes, 256);
    }
};

void fluidSameNotes(benchmark::State &state, bool filter) {
    const std::string path = "/tmp/orvalis_bench_noise_" + std::to_string(getpid()) + ".sf2";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        const std::string sf2 = soundFont(filter);
        std::fwrite(sf2.data(), 1, sf2.size(), f);
        std::fclose(f);
    }
    Fluid fluid(2 * kLayers * kKeys);
    const int font = fluid_synth_sfload(fluid.synth, path.c_str(), 1);
    std::remove(path.c_str());
    if (font < 0) {
        state.SkipWithError("FluidSynth refused the SoundFont");
        return;
    }
    for (int key = kLowKey; key < kLowKey + kKeys; ++key) fluid_synth_noteon(fluid.synth, 0, key, 100);
    fluid.run(state, kKeys);
}

void BM_FluidSynthSameNotes(benchmark::State &state) { fluidSameNotes(state, true); }
BENCHMARK(BM_FluidSynthSameNotes);

// The same notes without their filter generators: FluidSynth's voice filter
// still runs, at its default cutoff.
void BM_FluidSynthSameNotesNoFilter(benchmark::State &state) { fluidSameNotes(state, false); }
BENCHMARK(BM_FluidSynthSameNotesNoFilter);

void BM_FluidSynthGmPresets(benchmark::State &state) {
    Fluid fluid(256);
    if (fluid_synth_sfload(fluid.synth, "/usr/share/sounds/sf2/FluidR3_GM.sf2", 1) < 0) {
        state.SkipWithError("FluidR3_GM.sf2 not installed");
        return;
    }
    // Sustained, looped presets (organ, strings) on four channels.
    const int programs[] = {19, 48, 16, 52};
    for (int ch = 0; ch < 4; ++ch) fluid_synth_program_change(fluid.synth, ch, programs[ch]);
    int notes = 0;
    for (int key = 36; key < 100 && fluid_synth_get_active_voice_count(fluid.synth) < 256; ++key) {
        for (int ch = 0; ch < 4; ++ch, ++notes) fluid_synth_noteon(fluid.synth, ch, key, 100);
    }
    fluid.run(state, notes);
}
BENCHMARK(BM_FluidSynthGmPresets);

}  // namespace
