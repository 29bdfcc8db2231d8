// Synthesizer voices: pitch, band-limiting, filter, glide, wavetables, voice
// allocation and pedal rules, measured on the synth layer's own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "layer_render.h"
#include "render_harness.h"
#include "sample_fixtures.h"
#include "synth.h"
#include "synth_state.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;
constexpr int kSynth = 2;

// Equal temperament from A = 440 Hz at key 69, doubling every 12 keys: key 105 is 440 * 2^3 = 3520
// Hz.
double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
size_t frames(double seconds) { return static_cast<size_t>(seconds * kRate); }

// Both sides carry the same signal; the left one is measured.
std::vector<float> renderSynth(double seconds) {
    return channel(renderLayer(Layer::Synth, static_cast<int>(frames(seconds))), 0);
}

// The Hann window averages one half, so a steady tone reads at about half its amplitude. Use the
// result only in ratios of two such readings, as the tests here do.
double magnitude(const std::vector<float> &x, double hz, double from, double to) {
    return toneMagnitude(hannWindow(x, frames(from), frames(to)), hz, kRate);
}

// One plain oscillator: no detune, vibrato, glide, filter sweep or drive;
// instant attack, full sustain, velocity ignored, filter wide open.
void plainSynth(int wave, float shape = 0) {
    // The restart has to come first, because it puts the settings back to their defaults.
    freshEngine(kRate);
    const std::pair<int, float> settings[] = {
        {310, float(wave)}, {314, shape}, {311, 0},     {313, 0}, {315, 0}, {320, 0}, {321, 1},
        {323, 100},         {318, 0},     {317, 20000}, {316, 1}, {319, 0}, {325, 0}, {324, 10},
    };
    // These are only queued. They take effect at the next render, so a test can send further
    // se_param calls afterwards to override single settings before its first note.
    for (auto [id, v] : settings) se_param(id, v);
}

// A set holds each key once, so two voices on the same key look like one here; tests that count
// voices use synthActiveVoices.
std::set<int> activeNotes() {
    std::set<int> notes;
    for (const se::SynthVoice &v : se::gSynth.voices)
        if (v.active) notes.insert(v.note);
    return notes;
}

}  // namespace

TEST(SynthSound, FundamentalWithinATenthOfAPercent) {
    const char *names[] = {"saw", "square", "fm", "wave"};
    for (int wave = 0; wave < 4; ++wave) {
        // These keys are 55, 220, 440 and 1760 Hz.
        for (int note : {33, 57, 69, 93}) {
            plainSynth(wave);
            se_note_on(kSynth, note, 100);
            std::vector<float> x = renderSynth(0.6);
            // Skips the first 0.1 s so that the start of the note is not measured. The 0.5 s left
            // hold about 27 periods even at 55 Hz, and the tolerance of 0.001 is under 2 cents.
            double f = zeroCrossingFrequency(std::vector<float>(x.begin() + frames(0.1), x.end()), kRate);
            EXPECT_NEAR(f / noteHz(note), 1.0, 0.001) << names[wave] << " note " << note;
        }
    }
}

TEST(SynthSound, SawAliasingStaysWellBelowTheFundamental) {
    // Key 105 (3520 Hz): harmonics from the 7th on fold back below 24 kHz. A
    // plain saw would fold them at 1/k of the fundamental (-17 dB and up); the
    // band-limited one keeps every fold below -28 dB and those under 10 kHz
    // below -45 dB.
    plainSynth(0);
    se_note_on(kSynth, 105, 127);
    std::vector<float> x = renderSynth(0.6);
    const double f0 = noteHz(105), fundamental = magnitude(x, f0, 0.1, 0.6);
    for (int k = 7; k <= 40; ++k) {
        // remainder gives the distance to the nearest multiple of the rate: harmonic 7 at 24640 Hz
        // folds to 23360 Hz and harmonic 14 at 49280 Hz to 1280 Hz. No fold up to k = 40 lands on
        // a real harmonic, which would hide it: 3520 and 48000 share a factor of 320 Hz, so that
        // first happens at k = 144.
        double alias = std::fabs(std::remainder(k * f0, kRate));
        double db = 20 * std::log10(magnitude(x, alias, 0.1, 0.6) / fundamental);
        EXPECT_LT(db, alias < 10000 ? -45.0 : -28.0) << "harmonic " << k << " folded to " << alias << " Hz";
    }
}

TEST(SynthSound, CutoffAndResonanceShapeTheSpectrum) {
    const double f = noteHz(60);  // no key tracking at key 60
    // Each case bounds the level of highHarmonic divided by that of lowHarmonic. A minimum of 0 or
    // a maximum of 1e9 leaves that side open.
    struct Case {
        const char *name;
        int type;
        float cutoff, res;
        int lowHarmonic, highHarmonic;
        double minHighOverLow, maxHighOverLow;
    };
    // At key 60 the eighth harmonic is 2093 Hz, so a 500 Hz cut-off weakens it by about
    // (500/2093)^2 = 0.057 at 12 dB per octave. Times the saw's own 1/8 that is 0.007, inside the
    // lp12 bounds; at 24 dB per octave it is 0.0004, below the lp24 limit.
    const Case cases[] = {
        // Open low-pass: a saw's eighth harmonic is 1/8 of the first.
        {"lp12 open", 1, 20000, 0, 1, 8, 0.11, 0.14},
        {"lp24 500 Hz", 0, 500, 0, 1, 8, 0, 0.001},
        {"lp12 500 Hz", 1, 500, 0, 1, 8, 0.002, 0.015},
        {"hp24 2 kHz", 2, 2000, 0, 1, 8, 5, 1e9},
        {"bp12 at the 4th", 3, 4 * 261.6256f, 4, 1, 4, 3, 1e9},
        // Resonance lifts the harmonic at the cut-off above the open level.
        {"lp12 resonant", 1, 4 * 261.6256f, 10, 1, 4, 2.5, 1e9},
        {"lp12 flat", 1, 4 * 261.6256f, 0, 1, 4, 0.05, 0.25},
    };
    for (const Case &c : cases) {
        plainSynth(0);
        // Sent after plainSynth so that these values replace its wide-open filter.
        se_param(316, c.type);
        se_param(317, c.cutoff);
        se_param(318, c.res);
        se_note_on(kSynth, 60, 127);
        std::vector<float> x = renderSynth(0.5);
        double ratio = magnitude(x, c.highHarmonic * f, 0.15, 0.5) / magnitude(x, c.lowHarmonic * f, 0.15, 0.5);
        EXPECT_GE(ratio, c.minHighOverLow) << c.name;
        EXPECT_LE(ratio, c.maxHighOverLow) << c.name;
    }
}

TEST(SynthSound, FilterEnvelopeSweepsFourOctaves) {
    // Cut-off 500 Hz with the full envelope amount opens to 8 kHz at sustain 1.
    const double f = noteHz(60);
    double eighth[2];
    // Amount 0 with a fixed 8 kHz cut-off is the reference. Amount 100 starts from 500 Hz and must
    // end at the same place, 500 * 2^4 = 8000, so both runs should give the same ratio.
    for (int amount : {0, 100}) {
        plainSynth(0);
        se_param(316, 0);
        se_param(317, amount ? 500 : 8000);
        se_param(320, amount);
        se_note_on(kSynth, 60, 127);
        std::vector<float> x = renderSynth(0.4);
        eighth[amount ? 1 : 0] = magnitude(x, 8 * f, 0.15, 0.4) / magnitude(x, f, 0.15, 0.4);
    }
    EXPECT_NEAR(eighth[1] / eighth[0], 1.0, 0.02);
}

TEST(SynthSound, GlideReachesTheTargetInItsTime) {
    const double glide = 0.2;
    plainSynth(2);  // shape 0: a pure sine
    se_param(315, glide * 1000);
    se_note_on(kSynth, 60, 127);
    // The first note exists only to give the glide its starting pitch, which the synth keeps after
    // the key is released.
    renderSynth(0.05);
    se_note_off(kSynth, 60);
    renderSynth(0.1);
    se_note_on(kSynth, 72, 127);
    std::vector<float> x = renderSynth(3 * glide);
    // Measures 20 ms centred on t, about five periods at key 60, so t must lie at least 10 ms
    // inside x. It captures x by reference and therefore also measures the second render assigned
    // to x below.
    auto pitchAt = [&](double t) {
        return zeroCrossingFrequency(std::vector<float>(x.begin() + frames(t - 0.01), x.begin() + frames(t + 0.01)),
                                     kRate);
    };
    const double from = noteHz(60), to = noteHz(72);
    // The distance left shrinks by e once every 0.35 glide times.
    for (double t : {0.2 * glide, 0.5 * glide, glide}) {
        // At t = 0.2 s, one glide time, exp(-1 / 0.35) = 0.057 of the 261.6 Hz distance is left,
        // so the expected pitch is about 508 Hz on the way to 523 Hz.
        double expected = to - (to - from) * std::exp(-t / (0.35 * glide));
        EXPECT_NEAR(pitchAt(t), expected, 0.02 * to) << "at " << t << " s";
    }
    // By now the distance left is below 0.1 Hz, which allows the tighter limit. 2.9 glide times is
    // 0.58 s, and the measuring window still ends inside the 0.6 s rendered.
    EXPECT_NEAR(pitchAt(2.9 * glide) / to, 1.0, 0.001);

    // A glide of 1 ms or less starts the note at its own pitch.
    se_param(315, 1);
    se_note_off(kSynth, 72);
    se_note_on(kSynth, 60, 127);
    x = renderSynth(0.05);
    EXPECT_NEAR(pitchAt(0.02) / from, 1.0, 0.002);
}

TEST(SynthSound, DetuneAtHalfACentOrBelowPlaysOneOscillatorAtFullLevel) {
    double level[2];
    // level[1] is the run at half a cent and level[0] the run with no detune.
    for (float detune : {0.5f, 0.0f}) {
        plainSynth(2);
        se_param(311, detune);
        se_note_on(kSynth, 69, 127);
        level[detune > 0 ? 1 : 0] = rms(renderSynth(0.3), frames(0.1));
    }
    EXPECT_NEAR(level[1], level[0], 1e-6);
    // Two silent renders would also be equal, so this makes sure there was sound to compare.
    EXPECT_GT(level[0], 0.05);
}

TEST(SynthSound, VelocityEnvelopeAndSustainZero) {
    plainSynth(2);
    se_param(323, 0);   // sustain 0
    se_param(322, 50);  // 50 ms decay
    se_note_on(kSynth, 69, 127);
    std::vector<float> x = renderSynth(0.5);
    // The first 20 ms show that the note did sound before it decayed; the next check starts at 0.4
    // s, eight decay times in.
    EXPECT_GT(peak(x, 0, frames(0.02)), 0.05);
    EXPECT_LT(peak(x, frames(0.4)), 1e-4);
    EXPECT_EQ(se::synthActiveVoices(), 1);  // silent but still held
}

TEST(SynthWavetables, ShapeBlendsTheHarmonicRows) {
    // Expected weights of harmonics 1 to 4 in the rows that the three shapes use.
    const double row0[4] = {1, 0, 0.11, 0}, row7[4] = {0.3, 0.2, 0.2, 0.3};
    const double row3[4] = {1, 0.9, 0.2, 0.1}, row4[4] = {1, 0.1, 0.05, 0.7};
    struct Case {
        float shape;
        double expected[4];
    };
    Case cases[3] = {{0, {}}, {100, {}}, {50, {}}};
    for (int h = 0; h < 4; ++h) {
        cases[0].expected[h] = row0[h];
        cases[1].expected[h] = row7[h];
        // Shape 0 to 100 spans rows 0 to 7, so 50 falls at 3.5, midway between rows 3 and 4. The
        // second harmonic is then 0.5 * (0.9 + 0.1) = 0.5.
        cases[2].expected[h] = 0.5 * (row3[h] + row4[h]);
    }
    for (const Case &c : cases) {
        freshEngine(kRate);
        se_param(314, c.shape);
        // Rendering a single frame is enough to apply the shape and have the tables ready to read.
        renderLayer(Layer::Synth, 1);
        // The table is one cycle of 2048 samples, so with a rate of 2048 the frequency h is
        // exactly harmonic h and no window is needed.
        std::vector<float> table(se::gSynth.tables[0], se::gSynth.tables[0] + 2048);
        // Levels are compared relative to the first harmonic, so the overall scaling of a table
        // does not matter. For row 7 the second harmonic should read 0.2 / 0.3 = 0.667.
        double first = toneMagnitude(table, 1, 2048);
        for (int h = 2; h <= 4; ++h)
            EXPECT_NEAR(toneMagnitude(table, h, 2048) / first, c.expected[h - 1] / c.expected[0], 1e-3)
                << "shape " << c.shape << " harmonic " << h;
        // Table 4 is the fundamental alone.
        std::vector<float> sine(se::gSynth.tables[4], se::gSynth.tables[4] + 2048);
        EXPECT_LT(toneMagnitude(sine, 2, 2048), 1e-4);
    }
}

TEST(SynthVoices, RepeatedNoteReleasesTheFirstVoiceQuickly) {
    plainSynth(0);
    se_param(324, 2000);  // a long release would keep the first voice otherwise
    se_note_on(kSynth, 60, 100);
    renderSynth(0.05);
    se_note_on(kSynth, 60, 100);
    renderSynth(0.03);
    // 30 ms after the repeat the first voice is still fading, so both are counted. The next check
    // comes 80 ms after the repeat, past the end of that fade.
    EXPECT_EQ(se::synthActiveVoices(), 2);
    renderSynth(0.05);  // 30 ms release reaches 0.0001 after about 52 ms
    EXPECT_EQ(se::synthActiveVoices(), 1);
}

TEST(SynthVoices, StealingPrefersReleasedThenOldest) {
    for (bool releaseOne : {false, true}) {
        plainSynth(0);
        se_param(326, 4);
        // The long release keeps a released voice active until the fifth note arrives, so it has
        // to be stolen and cannot simply run out.
        se_param(324, 5000);
        for (int note : {60, 62, 64, 65}) {
            se_note_on(kSynth, note, 100);
            // Rendering between the notes gives the voices different ages, which the choice of the
            // oldest depends on.
            renderSynth(0.01);
        }
        if (releaseOne) se_note_off(kSynth, 64);
        se_note_on(kSynth, 67, 100);
        renderSynth(0.01);
        // With every key held, 60 goes as the oldest. With 64 released, 64 goes although 60 is
        // older.
        std::set<int> expected = releaseOne ? std::set<int>{60, 62, 65, 67} : std::set<int>{62, 64, 65, 67};
        EXPECT_EQ(activeNotes(), expected) << "release one " << releaseOne;
        EXPECT_EQ(se::synthActiveVoices(), 4);
    }
}

TEST(SynthVoices, PolyphonyIdClampsToTheVoiceBank) {
    plainSynth(0);
    se_param(326, 100);
    // Zero frames apply the setting without rendering any sound.
    renderSynth(0);
    EXPECT_EQ(se::gSynth.polyphony, 64);
    // 70 different keys, 30 to 99, so no note repeats another and the limit of 64 alone decides
    // how many voices remain.
    for (int n = 0; n < 70; ++n) se_note_on(kSynth, 30 + n, 100);
    renderSynth(0.01);
    EXPECT_EQ(se::synthActiveVoices(), 64);
}

TEST(SynthVoices, PanicReleasesAndForgetsTheGlideNote) {
    plainSynth(2);
    se_param(315, 500);
    se_note_on(kSynth, 60, 100);
    se_note_on(kSynth, 64, 100);
    renderSynth(0.02);
    se_panic(1);
    renderSynth(0.05);  // 10 ms release
    EXPECT_EQ(se::synthActiveVoices(), 0);
    se_note_on(kSynth, 72, 100);
    std::vector<float> x = renderSynth(0.05);
    // Had the glide started from key 64, about three quarters of the way to key 72 would still be
    // left after 50 ms of a 500 ms glide, far outside this tolerance.
    EXPECT_NEAR(zeroCrossingFrequency(std::vector<float>(x.begin() + frames(0.01), x.end()), kRate) / noteHz(72), 1.0,
                0.002);
}

TEST(SynthScope, HoldsTheLatestOscillatorOutput) {
    plainSynth(2);
    se_note_on(kSynth, 69, 100);
    std::vector<float> x = renderSynth(0.1);
    // -7 is a marker that the synth's output does not reach, so an untouched element can be
    // recognised.
    std::vector<float> scope(1000, -7.0f);
    EXPECT_EQ(se::synthScopeCopy(scope.data(), 1000), 512);
    // The samples must match exactly, oldest first, with the newest at index 511.
    for (int i = 0; i < 512; ++i) EXPECT_EQ(scope[i], x[x.size() - 512 + i]) << i;
    // A request for more than the scope holds leaves the rest of the caller's buffer alone.
    EXPECT_EQ(scope[512], -7.0f);
    EXPECT_EQ(se::synthScopeCopy(scope.data(), 256), 256);
    // A shorter request gets the most recent samples, not the start of the stored ones.
    EXPECT_EQ(scope[255], x.back());
    EXPECT_EQ(se::synthScopeCopy(scope.data(), 0), 0);
    EXPECT_EQ(se::synthScopeCopy(nullptr, 10), 0);
}

TEST(SynthLayers, SampleLayersAddWithTheirOwnGains) {
    struct Case {
        const char *name;
        float volA, volB;
        bool onA, onB;
        double expectedA, expectedB;
    };
    // The expected levels are 10^(dB / 20): -6 dB gives 0.501 and -12 dB gives 0.251. Slot 2 is
    // layer A and slot 3 is layer B.
    const Case cases[] = {
        {"A alone at 0 dB", 0, 0, true, false, 1.0, 0.0},
        {"A at -6 dB", -6, 0, true, false, 0.501, 0.0},
        {"B alone at -12 dB", 0, -12, false, true, 0.0, 0.251},
        {"both", -6, -12, true, true, 0.501, 0.251},
        {"neither", 0, 0, false, false, 0.0, 0.0},
    };
    // Layer A plays a 440 Hz sine, layer B a 660 Hz sine, both at key 69.
    freshEngine(kRate);
    clearParts();
    SampleId a(makeSine(440, kRate, 2 * kRate)), b(makeSine(660, kRate, 2 * kRate));
    double reference = 0;
    for (const Case &c : cases) {
        freshEngine(kRate);
        ASSERT_GT(slotRegions(2, {neutralRegion(a.id, 69)}), 0);
        ASSERT_GT(slotRegions(3, {neutralRegion(b.id, 69)}), 0);
        se_param(330, 0);  // oscillators off
        se_param(331, c.onA);
        se_param(332, c.volA);
        se_param(333, c.onB);
        se_param(334, c.volB);
        se_note_on(kSynth, 69, 127);
        std::vector<float> x = renderSynth(0.3);
        double levelA = magnitude(x, 440, 0.1, 0.3), levelB = magnitude(x, 660, 0.1, 0.3);
        // The first case must stay A alone at 0 dB, because its level becomes the reference for
        // both layers in every case.
        if (reference == 0) reference = levelA;
        EXPECT_NEAR(levelA / reference, c.expectedA, 0.01) << c.name;
        EXPECT_NEAR(levelB / reference, c.expectedB, 0.01) << c.name;
        // Lets the voices fade out before clearParts removes the regions they were started from.
        se_panic(1);
        renderSynth(0.05);
        clearParts();
    }
}
