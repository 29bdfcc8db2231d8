// Sampler voices measured on what they render: pitch, loops, envelopes,
// release, pedal, panic, filters and the layer strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "layer_render.h"
#include "orvalis_engine.h"
#include "realtime_counter.h"
#include "render_harness.h"
#include "sample_fixtures.h"
#include "sampler/part.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;

void drain() {
    float none[2];
    se_render(none, 0);
}

se::SePart &piano() { return se::gParts[0]; }

// The piano part's voices alone, as the block renderer runs them.
void renderPiano(float *buf, int n) { se_test::renderPartVoices(0, buf, n); }

// The piano part's voices alone, rendered in calls of `block` frames.
std::vector<float> renderVoices(int frames, int block) {
    std::vector<float> out(2 * size_t(frames), 0.0f);
    for (int done = 0; done < frames; done += block) renderPiano(out.data() + 2 * done, block);
    return out;
}

// The first active voice of the piano part, or null.
se::SeVoice *firstVoice() {
    for (se::SeVoice &v : piano().voices) {
        if (v.active) return &v;
    }
    return nullptr;
}

// Renders the piano part alone, one frame at a time, bypassing strip and
// master: each output frame is the voice's value times its gain. Returns the
// left channel and the position each frame was read at.
struct Trace {
    std::vector<float> out, right;
    std::vector<double> position;
};
Trace tracePiano(int frames) {
    Trace t;
    for (int i = 0; i < frames; ++i) {
        se::SeVoice *v = firstVoice();
        t.position.push_back(v ? v->position : -1.0);
        float buf[2] = {0, 0};
        renderPiano(buf, 1);
        t.out.push_back(buf[0]);
        t.right.push_back(buf[1]);
    }
    return t;
}

// Each frame holds its own index (a ramp), so the output reads back the position.
int32_t makeRamp(int frames) {
    std::vector<int16_t> pcm(frames);
    for (int i = 0; i < frames; ++i) pcm[i] = static_cast<int16_t>(i);
    return se_sample_pcm16(pcm.data(), frames, 1, kRate);
}

SeRegion keys(int32_t sample, int lo, int hi) {
    SeRegion r = neutralRegion(sample);
    r.lokey = lo;
    r.hikey = hi;
    return r;
}

// Fades out every voice and waits until they have ended.
void silence() {
    se_panic(1);
    render(4800);
}

SeRegion looped(int32_t sample, int mode, int start, int end, int type = 0) {
    SeRegion r = neutralRegion(sample);
    r.loopMode = mode;
    r.loopStart = start;
    r.loopEnd = end;
    r.loopTipo = type;
    return r;
}

class SamplerRender : public ::testing::Test {
protected:
    void SetUp() override { freshEngine(kRate); }
    void TearDown() override {
        clearParts();
        for (int32_t id : samples_) se_sample_free(id);
    }
    int32_t keep(int32_t id) {
        samples_.push_back(id);
        return id;
    }
    std::vector<int32_t> samples_;
};

}  // namespace

TEST_F(SamplerRender, PitchFollowsKeyTuningAndTransposition) {
    // 480 Hz at 48 kHz: exactly 100 frames a period, looped over the whole sample.
    int32_t sine = keep(makeSine(480, kRate, 48000));
    int32_t slowRate = keep(makeSine(480, 24000, 24000));
    struct Case {
        const char *what;
        int32_t sample;
        int note;
        float tuneCents, tuning;
        int instTranspose;
        double expected;
    };
    const Case cases[] = {
        {"key 72 over root 60", sine, 72, 0, 0, 0, 960},
        {"key 48", sine, 48, 0, 0, 0, 240},
        {"tuning event +1200", sine, 60, 0, 1200, 0, 960},
        {"instrument transpose 12", sine, 60, 0, 0, 12, 960},
        {"region tune +700", sine, 60, 700, 0, 0, 480 * std::pow(2.0, 7.0 / 12)},
        {"sample at 24 kHz", slowRate, 60, 0, 0, 0, 480},
    };
    for (const Case &c : cases) {
        freshEngine(kRate);
        SeRegion r = looped(c.sample, 2, 0, c.sample == sine ? 48000 : 24000);
        r.tune = c.tuneCents;
        int32_t inst = slotRegions(0, {r});
        se_inst_global(inst, c.instTranspose, 0, 0, 0);
        se_afinacao(0, c.tuning);
        se_note_on(0, c.note, 100);
        std::vector<float> left = channel(render(24000), 0);
        left.erase(left.begin(), left.begin() + 4800);
        EXPECT_NEAR(zeroCrossingFrequency(left, kRate) / c.expected, 1.0, 0.001) << c.what;
        clearParts();
    }
}

TEST_F(SamplerRender, LoopModes) {
    int32_t ramp = keep(makeRamp(4000));
    struct Case {
        const char *what;
        SeRegion region;
    };
    const Case cases[] = {
        {"backward", looped(ramp, 2, 1000, 2000, 1)},
        {"alternate", looped(ramp, 2, 1000, 2000, 2)},
    };
    for (const Case &c : cases) {
        silence();
        clearParts();
        slotRegions(0, {c.region});
        se_note_on(0, 60, 127);
        drain();
        Trace t = tracePiano(6000);
        // Forward once to the loop end, then never outside the loop.
        for (int i = 0; i < 1999; ++i) ASSERT_EQ(t.position[i], i) << c.what;
        bool turnedForward = false;
        for (int i = 2000; i < 6000; ++i) {
            ASSERT_GT(t.position[i], 1000 - 1e-9) << c.what << " frame " << i;
            ASSERT_LT(t.position[i], 2000) << c.what << " frame " << i;
            double move = t.position[i] - t.position[i - 1];
            turnedForward = turnedForward || (move > 0.5 && move < 2);
        }
        EXPECT_EQ(turnedForward, c.region.loopTipo == 2) << c.what;
        // The output reads the ramp back: value = position / 32768 at full level.
        for (int i = 3000; i < 3010; ++i) EXPECT_NEAR(t.out[i] * 32768.0, t.position[i], 0.01) << c.what;
    }
}

TEST_F(SamplerRender, StereoFramesKeepTheirChannels) {
    // Left holds the frame index, right its negative; a fractional step
    // makes the interpolation work between frames.
    std::vector<int16_t> pcm(2 * 4000);
    for (int i = 0; i < 4000; ++i) {
        pcm[2 * i] = static_cast<int16_t>(i);
        pcm[2 * i + 1] = static_cast<int16_t>(-i);
    }
    int32_t ramp = keep(se_sample_pcm16(pcm.data(), 4000, 2, kRate));
    SeRegion r = looped(ramp, 2, 1000, 3000);
    r.tune = 50;
    slotRegions(0, {r});
    se_note_on(0, 60, 127);
    drain();
    Trace t = tracePiano(5000);
    for (int i = 200; i < 5000; i += 7) {
        if (t.position[i] > 2996) continue;  // reads past the loop end wrap to its start
        ASSERT_NEAR(t.out[i] * 32768.0, t.position[i], 0.02) << i;
        ASSERT_NEAR(t.right[i] * 32768.0, -t.position[i], 0.02) << i;
    }
}

TEST_F(SamplerRender, ForwardLoopWithAStepLongerThanTheLoop) {
    int32_t ramp = keep(makeRamp(30000));
    SeRegion r = looped(ramp, 2, 1000, 1100);
    r.keycenter = 0;  // key 127: 1534 frames a step, over 15 loop lengths
    slotRegions(0, {r});
    se_note_on(0, 127, 127);
    drain();
    Trace t = tracePiano(2000);
    for (int i = 1; i < 2000; ++i) {
        ASSERT_GE(t.position[i], 1000) << i;
        ASSERT_LT(t.position[i], 1100) << i;
        ASSERT_TRUE(std::isfinite(t.out[i]));
    }
}

TEST_F(SamplerRender, SustainLoopLeavesOnReleaseContinuousLoopDoesNot) {
    int32_t ramp = keep(makeRamp(20000));
    for (int mode : {3, 2}) {
        silence();
        clearParts();
        slotRegions(0, {looped(ramp, mode, 1000, 2000)});
        se_param(110, 5.0f);  // long release
        se_note_on(0, 60, 127);
        drain();
        tracePiano(3000);
        se_note_off(0, 60);
        drain();
        Trace t = tracePiano(6000);
        double furthest = *std::max_element(t.position.begin(), t.position.end());
        if (mode == 3) {
            EXPECT_GT(furthest, 6000);
        } else {
            EXPECT_LT(furthest, 2000);
        }
    }
}

TEST_F(SamplerRender, OneShotEndsAtItsLastFrameWhileHeld) {
    int32_t ramp = keep(makeRamp(1000));
    SeRegion r = neutralRegion(ramp);
    r.loopMode = 1;
    slotRegions(0, {r});
    se_note_on(0, 60, 127);
    render(998);
    EXPECT_EQ(se::partActiveVoices(0), 1);
    render(2);
    EXPECT_EQ(se::partActiveVoices(0), 0);
}

TEST_F(SamplerRender, Envelopes) {
    int32_t sine = keep(makeSine(480, kRate, 48000));
    SeRegion delayed = looped(sine, 2, 0, 48000);
    delayed.delay = 0.5f;
    delayed.attack = 1.0f;
    slotRegions(0, {delayed});
    se_note_on(0, 60, 127);
    drain();
    Trace t = tracePiano(24000);
    EXPECT_EQ(peak(t.out), 0.0);
    EXPECT_EQ(t.position.back(), 0.0);  // nor moves
    tracePiano(47500);
    EXPECT_LT(firstVoice()->level, 1.0f);
    tracePiano(1000);
    EXPECT_EQ(firstVoice()->level, 1.0f);

    silence();
    clearParts();
    SeRegion decaying = looped(sine, 2, 0, 48000);
    decaying.sustain = 50;
    decaying.decay = 1.0f;
    slotRegions(0, {decaying});
    se_note_on(0, 60, 127);
    drain();
    tracePiano(48000 + 72);  // attack of 1.5 ms, then one second of decay
    EXPECT_NEAR(firstVoice()->level, 0.5, 0.005);
}

TEST_F(SamplerRender, ReleaseRegionsFallWithHeldTime) {
    int32_t sine = keep(makeSine(480, kRate, 48000));
    SeRegion attack = keys(sine, 0, 127);
    SeRegion release = keys(sine, 50, 70);
    release.trigger = 1;
    release.rtDecay = 6;
    slotRegions(0, {attack, release});
    auto releaseGain = [&](int heldFrames) {
        se_panic(1);
        render(960);
        se_note_on(0, 60, 100);
        render(heldFrames);
        se_note_off(0, 60);
        drain();
        for (se::SeVoice &v : piano().voices) {
            if (v.active && !v.released) return v.gainLeft;
        }
        return 0.0f;
    };
    const float reference = 1.0f / 32768.0f * (0.99f * std::pow(100 / 127.0f, 2.0f) + 0.01f);
    EXPECT_NEAR(releaseGain(96000) / reference, std::pow(10.0, -12.0 / 20), 1e-3);
    EXPECT_NEAR(releaseGain(4800) / reference, std::pow(10.0, -0.6 / 20), 1e-3);
    for (const se::SeNoiseVoice &n : piano().noiseVoices) EXPECT_FALSE(n.active);

    se_note_on(0, 30, 100);  // outside the release region: still no key noise
    render(480);
    se_note_off(0, 30);
    drain();
    for (const se::SeNoiseVoice &n : piano().noiseVoices) EXPECT_FALSE(n.active);

    se_param(114, -60);
    EXPECT_EQ(releaseGain(4800), 0.0f);
}

TEST_F(SamplerRender, KeyReleaseNoise) {
    int32_t sine = keep(makeSine(480, kRate, 48000));
    slotRegions(0, {looped(sine, 2, 0, 48000)});
    auto noiseVoices = [] {
        int n = 0;
        for (const se::SeNoiseVoice &v : piano().noiseVoices) n += v.active;
        return n;
    };
    for (int key = 40; key < 66; ++key) se_note_on(0, key, 100);
    render(480);
    for (int key = 40; key < 64; ++key) se_note_off(0, key);
    se_note_off(0, 89 + 0);  // no note there: nothing
    drain();
    EXPECT_EQ(noiseVoices(), 24);
    uint32_t first = piano().noiseVoices[0].noise;
    render(480);
    se_note_off(0, 64);  // the 25th replaces the quietest (the oldest)
    drain();
    EXPECT_EQ(noiseVoices(), 24);
    EXPECT_NE(piano().noiseVoices[0].noise, first);
    std::vector<float> out = render(48000);
    EXPECT_EQ(noiseVoices(), 0);  // about 0.65 s each

    se_note_on(0, 89, 100);
    render(480);
    se_note_off(0, 89);
    drain();
    EXPECT_EQ(noiseVoices(), 0);  // keys from 89 up have no dampers
}

TEST_F(SamplerRender, PedalHysteresis) {
    int32_t sine = keep(makeSine(480, kRate, 48000));
    slotRegions(0, {looped(sine, 2, 0, 48000)});
    se_note_on(0, 60, 100);
    se_pedal_nivel(0, 0.09f);
    drain();
    renderVoices(kRate / 100, 32);  // the note's minimum length
    EXPECT_FALSE(piano().pedalDown);
    se_pedal_nivel(0, 0.1f);
    se_note_off(0, 60);
    drain();
    EXPECT_TRUE(piano().pedalDown);
    EXPECT_TRUE(piano().notes[60].pedalHeld);
    EXPECT_FALSE(firstVoice()->released);
    se_pedal_nivel(0, 0.07f);
    drain();
    EXPECT_FALSE(firstVoice()->released);
    se_pedal_nivel(0, 0.06f);
    drain();
    EXPECT_TRUE(firstVoice()->released);
    EXPECT_FALSE(piano().notes[60].held);

    // With the part not following the pedal the note-off releases as soon
    // as the note has sounded its minimum length.
    se_param(105, 0);
    se_pedal_nivel(0, 1.0f);
    se_note_on(0, 62, 100);
    se_note_off(0, 62);
    drain();
    renderVoices(kRate / 100 + 32, 32);
    for (const se::SeVoice &v : piano().voices) {
        if (v.active) {
            EXPECT_TRUE(v.released);
        }
    }
}

TEST_F(SamplerRender, HalfPedalDampsHeldKeysOnly) {
    int32_t sine = keep(makeSine(480, kRate, 48000));
    slotRegions(0, {looped(sine, 2, 0, 48000)});
    struct Case {
        float pedal;
        bool keyDown;
        double expected;
    };
    const Case cases[] = {
        {0.5f, false, std::exp(-5.3 / (0.45 * std::sqrt(60.0)))},  // one second of a 3.5 s die-away
        {0.95f, false, 1.0},
        {0.5f, true, 1.0},
    };
    for (const Case &c : cases) {
        se_panic(1);
        se_pedal_nivel(0, 0.0f);
        render(4800);
        se_note_on(0, 60, 100);
        se_pedal_nivel(0, c.pedal);
        if (!c.keyDown) se_note_off(0, 60);
        render(48000);
        EXPECT_NEAR(firstVoice()->damperGain, c.expected, 0.002) << "pedal " << c.pedal;
    }
}

TEST_F(SamplerRender, PanicFadeTimes) {
    int32_t sine = keep(makeSine(480, kRate, 48000));
    slotRegions(0, {looped(sine, 2, 0, 48000)});
    struct Case {
        int mode;
        double seconds;
    };
    for (const Case &c : {Case{0, 0.15}, Case{1, 0.02}}) {
        se_panic(1);
        render(4800);
        se_note_on(0, 60, 100);
        se_note_on(0, 50, 100);
        render(4800);
        se_note_off(0, 50);  // leaves a key-release noise voice
        std::vector<float> before = channel(render(480), 0);
        se_panic(c.mode);
        drain();
        bool noise = false;
        for (const se::SeNoiseVoice &n : piano().noiseVoices) noise = noise || n.active;
        EXPECT_EQ(noise, c.mode == 0);
        EXPECT_FLOAT_EQ(firstVoice()->releaseFactor, std::exp(-5.3f / (float(c.seconds) * kRate)));
        std::vector<float> after = channel(render(static_cast<int>(1.6 * c.seconds * kRate)), 0);
        EXPECT_GT(rms(after, 0, 48), 0.5 * rms(before));
        // 5.3 nepers per panic time: the end level 8e-5 comes after 1.78 of them.
        EXPECT_GT(se::partActiveVoices(0), 0);
        render(static_cast<int>(0.3 * c.seconds * kRate));
        EXPECT_EQ(se::partActiveVoices(0), 0);
    }
}

TEST_F(SamplerRender, RegionFilterAndItsDesign) {
    int32_t high = keep(makeSine(4800, kRate, 48000));
    SeRegion r = looped(high, 2, 0, 48000);
    auto level = [&](float cutoff) {
        silence();
        clearParts();
        SeRegion f = r;
        f.cutoff = cutoff;
        slotRegions(0, {f});
        se_note_on(0, 60, 127);
        return rms(channel(render(9600), 0), 4800);
    };
    const double open = level(0);
    EXPECT_LT(level(500) / open, 0.02);  // two octaves above a 12 dB/octave cutoff
    EXPECT_NEAR(level(20000) / open, 1.0, 0.05);

    struct Case {
        float cutoff, q, designedAt, qUsed;
    };
    const Case cases[] = {{5, 1, 10, 1}, {30000, 1, 21600, 1}, {1000, 0, 1000, 0.05f}};
    for (const Case &c : cases) {
        se::BiquadCoefs got;
        se::designBiquad(got, se::kLowpass, c.cutoff, c.q);
        double w = 2 * M_PI * c.designedAt / kRate, alpha = std::sin(w) / (2 * c.qUsed);
        EXPECT_NEAR(got.b0, (1 - std::cos(w)) / 2 / (1 + alpha), 1e-6) << c.cutoff;
        EXPECT_NEAR(got.a2, (1 - alpha) / (1 + alpha), 1e-5) << c.cutoff;
    }
}

TEST_F(SamplerRender, StripToneLevelAndTail) {
    // The sample layer: part 1 through strip 3, with no piano lid in its path.
    int32_t high = keep(makeSine(9600, kRate, 48000));
    slotRegions(1, {looped(high, 2, 0, 48000)});
    se_param(400, 1);
    auto level = [&](float tone) {
        se_param(403, tone);
        se_note_on(3, 60, 60);
        double v = rms(channel(render(9600), 0), 4800);
        se_panic(1);
        render(4800);
        return v;
    };
    const double flat = level(0);
    EXPECT_NEAR(20 * std::log10(level(1) / flat), 5.0, 0.1);
    EXPECT_NEAR(20 * std::log10(level(-1) / flat), -7.0, 0.1);

    // Seamless switch-off keeps the sounding note at its old level, then silence.
    se_param(403, 0);
    se_note_on(3, 60, 60);
    std::vector<float> on = channel(render(4800), 0);
    se_param(406, 0);
    std::vector<float> tail = channel(render(4800), 0);
    EXPECT_NEAR(rms(tail) / rms(on, 2400), 1.0, 0.05);
    se_note_off(3, 60);
    render(48000);
    se_note_on(3, 60, 60);
    EXPECT_LT(peak(render(4800)), 1e-6);
}

TEST_F(SamplerRender, StripLevelIsSmoothed) {
    // A constant source through strip 3 (dry route) from level 0 to 8.
    se::stripSet(3, 0, 1, 0);
    se::stripSet(3, 4, 0, 0);
    se::stripSet(3, 1, 0, 0);
    float src[64], fx[64], dry[64];
    for (float &x : src) x = 1.0f;
    se::partChannelStrip(3, src, fx, dry, 32, 1);
    se::stripSet(3, 1, 8, 0);
    std::vector<float> left;
    for (int block = 0; block < 30; ++block) {
        for (int i = 0; i < 64; ++i) fx[i] = dry[i] = 0;
        se::partChannelStrip(3, src, fx, dry, 32, 1);
        for (int i = 0; i < 32; ++i) left.push_back(dry[2 * i]);
        EXPECT_EQ(fx[0], 0.0f);
    }
    // 12 ms = 576 frames: 63% of the way to unity; ramped inside each block.
    EXPECT_NEAR(left[576], 1 - std::exp(-1.0), 0.03);
    EXPECT_LT(left[1], left[31]);
}

TEST_F(SamplerRender, RenderingManyVoicesDoesNotAllocate) {
    int32_t sine = keep(makeSine(480, kRate, 48000, 2));
    SeRegion r = looped(sine, 2, 0, 48000);
    r.cutoff = 2000;
    r.pitchLfoDepth = 20;
    r.pitchLfoFreq = 5;
    slotRegions(0, {r, r});
    se_param(120, 256);
    for (int note = 0; note < 128; ++note) se_note_on(0, note, 100);
    drain();
    ASSERT_EQ(se::partActiveVoices(0), 256);
    std::vector<float> buf(2 * 512);
    RealTimeScope scope;
    se_render(buf.data(), 512);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.blockingCalls(), 0);
}

namespace {

// Seeded noise frames, so every region below reads different values.
int32_t makeNoise(int frames, int channels, uint32_t seed) {
    std::vector<int16_t> pcm(size_t(frames) * channels);
    for (int16_t &x : pcm) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768);
    }
    return se_sample_pcm16(pcm.data(), frames, channels, kRate);
}

double largestDifference(const std::vector<float> &a, const std::vector<float> &b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(double(a[i]) - b[i]));
    return d;
}

}  // namespace

TEST_F(SamplerRender, VoicesSoundTheSameAloneOrTogether) {
    // Stereo and mono voices with different filters (or none), loops and
    // steps, gains that hold still or move: each voice's sound must not
    // depend on the voices beside it.
    int32_t stereo = keep(makeNoise(4000, 2, 1)), mono = keep(makeNoise(4000, 1, 2));
    struct Voice {
        int32_t sample;
        int type;
        float cutoff, resonance;
        int loopType = 0;
        bool moving = false;  // an envelope that never comes to rest
    };
    const Voice voices[] = {
        {stereo, se::kLowpass, 3000, 6},
        {mono, se::kHighpass, 800, 0, 0, true},
        {stereo, se::kBandpass, 1500, 3, 2, true},
        {stereo, 0, 0, 0},
        {mono, se::kLowpass, 9000, 0, 1},
        {stereo, se::kLowpass, 200, 12},
        {mono, 0, 0, 0},
    };
    std::vector<SeRegion> regions;
    for (int i = 0; i < 7; ++i) {
        SeRegion r = looped(voices[i].sample, 2, 100, 700 + 37 * i, voices[i].loopType);
        r.lokey = r.hikey = r.keycenter = 60 + i;
        r.tune = 13.0f * i;  // fractional steps
        r.filType = voices[i].type;
        r.cutoff = voices[i].cutoff;
        r.resonance = voices[i].resonance;
        r.pan = 20.0f * i - 60.0f;
        if (voices[i].moving) {
            r.attack = 0.02f;
            r.decay = 0.05f;
            r.sustain = 40;
        }
        regions.push_back(r);
    }
    slotRegions(0, regions);
    const int frames = 32 * 100;
    std::vector<float> sum(2 * frames, 0.0f);
    for (int i = 0; i < 7; ++i) {
        silence();
        se_note_on(0, 60 + i, 100);
        drain();
        std::vector<float> alone = renderVoices(frames, 32);
        for (size_t k = 0; k < sum.size(); ++k) sum[k] += alone[k];
    }
    silence();
    for (int i = 0; i < 7; ++i) se_note_on(0, 60 + i, 100);
    drain();
    std::vector<float> together = renderVoices(frames, 32);
    ASSERT_GT(peak(sum), 0.1);
    EXPECT_LT(largestDifference(together, sum), 1e-5 * peak(sum));
}

TEST_F(SamplerRender, BlockSizeDoesNotChangeTheSound) {
    // Delay, attack, hold, decay, loops, half-pedal damping and release
    // through the filter, in blocks of 1, 5 and 32 frames: the same frames
    // within rounding (-80 dB: a voice may end a frame apart at its silence
    // threshold).
    int32_t stereo = keep(makeNoise(20000, 2, 3)), mono = keep(makeNoise(20000, 1, 4));
    SeRegion a = looped(stereo, 2, 500, 5000);
    a.lokey = a.hikey = 60;
    a.tune = 37;
    a.cutoff = 2500;
    a.resonance = 6;
    a.delay = 0.01f;
    a.attack = 0.02f;
    a.hold = 0.01f;
    a.sustain = 40;
    a.decay = 0.05f;
    SeRegion b = looped(mono, 2, 500, 900, 2);
    b.lokey = b.hikey = 64;
    b.cutoff = 6000;
    b.release = 0.08f;
    slotRegions(0, {a, b});
    piano().noiseEnabled = 0;  // key-release noise draws from the shared generator
    auto play = [&](int block) {
        silence();
        se_pedal_nivel(0, 0.0f);
        se_note_on(0, 60, 100);
        se_note_on(0, 64, 100);
        drain();
        std::vector<float> out = renderVoices(4800, block);
        se_pedal_nivel(0, 0.5f);
        se_note_off(0, 60);
        se_note_off(0, 64);
        drain();
        std::vector<float> damped = renderVoices(4800, block);
        se_pedal_nivel(0, 0.0f);
        drain();
        std::vector<float> released = renderVoices(48000, block);
        EXPECT_EQ(se::partActiveVoices(0), 0) << "block " << block;
        out.insert(out.end(), damped.begin(), damped.end());
        out.insert(out.end(), released.begin(), released.end());
        return out;
    };
    const std::vector<float> reference = play(1);
    ASSERT_GT(peak(reference), 0.1);
    for (int block : {5, 32}) EXPECT_LT(largestDifference(play(block), reference), 1e-4 * peak(reference)) << block;
}

TEST_F(SamplerRender, WideAndBaselinePathsGiveTheSameFrames) {
    // Fourteen voices: a group of eight and one of six, each voice with its
    // own cutoff.
    int32_t stereo = keep(makeNoise(4000, 2, 5));
    SeRegion r = looped(stereo, 2, 100, 3000);
    r.cutoff = 3000;
    r.resonance = 6;
    r.filKeytrack = 100;
    slotRegions(0, {r});
    auto play = [&](bool wide) {
        se::samplerUseWideVectors(wide);
        silence();
        for (int key = 40; key < 80; key += 3) se_note_on(0, key, 100);
        drain();
        return renderVoices(3200, 32);
    };
    const std::vector<float> baseline = play(false), wide = play(true);
    ASSERT_GT(peak(baseline), 0.1);
    EXPECT_EQ(largestDifference(wide, baseline), 0.0);
}

TEST_F(SamplerRender, NonFiniteTuningAndWheelAreIgnored) {
    // The event ring drops non-finite values; the setters keep their last
    // good value on their own as well.
    int32_t sine = keep(makeSine(480, kRate, 48000));
    slotRegions(0, {looped(sine, 2, 0, 48000)});
    se_note_on(0, 60, 100);
    drain();
    se::partSetTuning(0, 1200);
    render(4800);
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    for (float x : bad) {
        se::partSetTuning(0, x);
        se::partSetWheelVibrato(0, x);
        std::vector<float> left = channel(render(9600), 0);
        for (float y : left) ASSERT_TRUE(std::isfinite(y)) << x;
        left.erase(left.begin(), left.begin() + 4800);
        EXPECT_NEAR(zeroCrossingFrequency(left, kRate) / 960.0, 1.0, 0.001) << x;
    }
}

TEST_F(SamplerRender, TinyStepsReadOnlyInsideTheSample) {
    // A step of a fraction of 2^-32 frames (an absurdly low pitch, yet one
    // that regions and sample rates allow) close to the last or first frame
    // that a four-point read may touch: every frame must read the sample's
    // own constant value, never memory beside it.
    constexpr int kLength = 1000;
    constexpr double kUnit = 1.0 / 4294967296.0;
    struct Case {
        const char *what;
        int channels, loopType;
        double position, direction;
    };
    const Case cases[] = {
        {"stereo towards the end", 2, -1, kLength - 2 - 20 * kUnit, 1},
        {"mono towards the end", 1, -1, kLength - 2 - 20 * kUnit, 1},
        {"stereo backwards to the start", 2, 1, 1 + 20 * kUnit, -1},
        {"mono backwards to the start", 1, 1, 1 + 20 * kUnit, -1},
    };
    for (const Case &c : cases) {
        silence();
        clearParts();
        std::vector<int16_t> pcm(size_t(kLength) * c.channels, 1000);
        int32_t flat = keep(se_sample_pcm16(pcm.data(), kLength, c.channels, kRate));
        slotRegions(0, {c.loopType < 0 ? neutralRegion(flat) : looped(flat, 2, 0, 900, c.loopType)});
        se_note_on(0, 60, 127);
        drain();
        renderVoices(96, 32);  // past the attack
        se::SeVoice &v = *firstVoice();
        v.position = c.position;
        v.direction = c.direction;
        v.increment = 0.6 * kUnit;
        std::vector<float> out = renderVoices(32, 32);
        for (int j = 0; j < 32; ++j) ASSERT_FLOAT_EQ(out[2 * j], 1000 * v.gainLeft) << c.what << " frame " << j;
    }
}

TEST_F(SamplerRender, AReleaseThatHoldsItsLevelStillEndsBelowSilence) {
    // A release time so long that its per-frame factor rounds to 1 keeps the
    // level where it is; a voice released while still below the silence
    // level (early in a slow attack) ends after its first release frame.
    // A key let go this early waits for the note's minimum length, so the
    // voice is released directly, as a panic or a steal does.
    int32_t sine = keep(makeSine(480, kRate, 48000));
    SeRegion r = looped(sine, 2, 0, 48000);
    r.attack = 10.0f;
    slotRegions(0, {r});
    se_note_on(0, 60, 127);
    drain();
    renderVoices(32, 32);
    ASSERT_LT(firstVoice()->level, 8e-5f);
    se::releaseVoice(*firstVoice(), 1e5f);
    ASSERT_EQ(firstVoice()->releaseFactor, 1.0f);
    renderVoices(32, 32);
    EXPECT_EQ(se::partActiveVoices(0), 0);
}

TEST_F(SamplerRender, ADelayBeyondTheCounterRangeStaysSilent) {
    // 10^6 s is more frames than the stage counter holds: it waits as long
    // as the counter can, it does not wrap round into an immediate start.
    int32_t sine = keep(makeSine(480, kRate, 48000));
    SeRegion r = looped(sine, 2, 0, 48000);
    r.delay = 1e6f;
    slotRegions(0, {r});
    se_note_on(0, 60, 127);
    drain();
    EXPECT_EQ(peak(renderVoices(4800, 32)), 0.0);
    EXPECT_EQ(firstVoice()->position, 0.0);
}
