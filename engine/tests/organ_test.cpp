// Tonewheel organ: drawbar spectrum, percussion, click, rotary speaker, voice
// and pedal rules, measured on the organ layer's own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "layer_render.h"
#include "organ.h"
#include "organ_state.h"
#include "render_harness.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;
constexpr int kOrgan = 1;
constexpr int kDrawbarHarmonic[9] = {1, 3, 2, 4, 6, 8, 10, 12, 16};

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
int frames(double seconds) { return static_cast<int>(seconds * kRate); }

// Successive calls continue the same sound, so times in a test count from the start of the latest
// render. Zero seconds yields no samples but still applies queued events.
std::vector<float> renderOrgan(double seconds) { return monoSum(renderLayer(Layer::Organ, frames(seconds))); }

// The Hann window keeps a strong harmonic from leaking into the bins of its neighbours, which the
// 1% bounds below depend on. from and to are seconds within x.
double magnitude(const std::vector<float> &x, double hz, double from, double to) {
    return toneMagnitude(hannWindow(x, frames(from), frames(to)), hz, kRate);
}

// Sends all nine ids, 210 to 218, filling missing levels with 0, so nothing is left from an
// earlier setting: {0, 0, 8} leaves just the 8' drawbar.
void setDrawbars(const std::vector<float> &levels) {
    for (int d = 0; d < 9; ++d) se_param(210 + d, d < static_cast<int>(levels.size()) ? levels[d] : 0.0f);
}

// Fresh engine with a plain sound: no percussion, click or drive, drawbars off.
void plainOrgan() {
    freshEngine(kRate);
    // A new engine starts with percussion on, click at 0.5 and drive at 4, so each has to be
    // switched off by its id: 219, 225 and 224.
    se_param(219, 0);
    se_param(225, 0);
    se_param(224, 0);
    setDrawbars({});
}

// Stops the rotors at once (their spin-down is measured on its own below).
void stopRotors() {
    // The empty render applies the queued mode change, which sets both targets to 0. After that
    // the zeroed speeds stay put; with the old targets they would climb again.
    se_param(223, 0);
    renderOrgan(0);
    se::gOrgan.hornSpeed = se::gOrgan.drumSpeed = 0;
}

// Rotor speed seen in the sound: the strongest component of the amplitude
// envelope of a tone at toneHz, searched between 0.2 and 12 Hz.
double modulationHz(const std::vector<float> &x, double toneHz) {
    // RMS over whole periods of the tone (about 20 ms) gives a ripple-free envelope.
    double periods = std::max(1.0, std::round(0.02 * toneHz));
    // At 8372 Hz, 167 periods make a window of 957 samples and an envelope rate of about 50 Hz. At
    // 32.7 Hz a single period is used, 1468 samples, and the rate of 32.7 Hz is still more than
    // twice the 12 Hz search limit.
    size_t w = static_cast<size_t>(std::lround(periods * kRate / toneHz));
    std::vector<float> e;
    for (size_t i = 0; i + w <= x.size(); i += w) e.push_back(static_cast<float>(rms(x, i, i + w)));
    double mean = 0;
    for (float v : e) mean += v;
    mean /= double(e.size());
    // Without its mean removed, the envelope's constant part would leak into the lowest bins and
    // could win the search.
    for (float &v : e) v -= static_cast<float>(mean);
    double envelopeRate = double(kRate) / double(w), best = 0, bestHz = 0;
    std::vector<float> windowed = hannWindow(e, 0, e.size());
    for (double hz = 0.2; hz < 12.0; hz += 0.01) {
        double m = toneMagnitude(windowed, hz, envelopeRate);
        if (m > best) best = m, bestHz = hz;
    }
    return bestHz;
}

}  // namespace

// One held key is measured nine times while the drawbars change under it. Each measurement skips
// the first 50 ms, which may still carry the previous drawbar's sound.
TEST(OrganSound, EachDrawbarRaisesItsOwnHarmonic) {
    plainOrgan();
    stopRotors();
    const double f16 = noteHz(60) / 2;
    se_note_on(kOrgan, 60, 100);
    for (int d = 0; d < 9; ++d) {
        std::vector<float> levels(9, 0.0f);
        levels[d] = 8.0f;
        setDrawbars(levels);
        std::vector<float> x = renderOrgan(0.3);
        double own = magnitude(x, kDrawbarHarmonic[d] * f16, 0.05, 0.3);
        EXPECT_GT(own, 0.02) << "drawbar " << d;
        for (int h : kDrawbarHarmonic) {
            if (h == kDrawbarHarmonic[d]) continue;
            EXPECT_LT(magnitude(x, h * f16, 0.05, 0.3), own * 0.01) << "drawbar " << d << " harmonic " << h;
        }
    }
}

TEST(OrganSound, DrawbarStepsAreThreeDecibels) {
    plainOrgan();
    stopRotors();
    const double f8 = noteHz(57);
    se_note_on(kOrgan, 57, 100);
    struct Case {
        float level;
        double gain;
    };
    // Each whole step below 8 takes off 3 dB: level 5 is 9 dB down, 10^(-9/20) = 0.3548. Level 0.5
    // is 22.5 dB down, on the same line, and anything lower counts as off, as 0.49 shows. Level 8
    // must stay first, because the other rows are divided by its magnitude.
    const Case cases[] = {{8, 1.0}, {7, 0.7079}, {5, 0.3548}, {1, 0.0891}, {0.5, 0.0750}, {0.49, 0.0}};
    double full = 0;
    for (const Case &c : cases) {
        setDrawbars({0, 0, c.level});
        double m = magnitude(renderOrgan(0.25), f8, 0.05, 0.25);
        if (c.level == 8) full = m;
        EXPECT_NEAR(m / full, c.gain, 0.01) << "level " << c.level;
    }
}

TEST(OrganSound, NoteChoosesABandLimitedTable) {
    plainOrgan();
    setDrawbars({8, 8, 8, 8, 8, 8, 8, 8, 8});
    stopRotors();
    // Key 127: f16 = 6272 Hz leaves three harmonics below 0.45 * rate, so
    // only the 16' and 8' drawbars sound.
    se_note_on(kOrgan, 127, 100);
    std::vector<float> x = renderOrgan(0.3);
    const double f16 = noteHz(127) / 2;
    EXPECT_GT(magnitude(x, f16, 0.05, 0.3), 0.01);
    EXPECT_GT(magnitude(x, 2 * f16, 0.05, 0.3), 0.01);
    // The 5 1/3' and 4' drawbars are left out, so nothing folds back.
    EXPECT_LT(magnitude(x, 3 * f16, 0.05, 0.3), 1e-4);
    // The fourth harmonic would be 25088 Hz, above half the sample rate, and would fold back to
    // 48000 - 25088 = 22912 Hz, the frequency probed here.
    EXPECT_LT(magnitude(x, kRate - 4 * f16, 0.05, 0.3), 1e-4);
}

// The first note proves that closed drawbars are silent with the click off, so what the second
// note sounds in its first 5 ms can only be the click.
TEST(OrganSound, SilentDrawbarsLeavePercussionAndClick) {
    plainOrgan();
    se_note_on(kOrgan, 60, 100);
    EXPECT_LT(peak(renderOrgan(0.1)), 1e-9);
    se_note_off(kOrgan, 60);
    se_param(225, 1.0f);
    se_note_on(kOrgan, 62, 100);
    std::vector<float> x = renderOrgan(0.1);
    EXPECT_GT(peak(x, 0, frames(0.005)), 0.001);
    EXPECT_LT(peak(x, frames(0.03)), 1e-9);  // the click has died away
}

TEST(OrganSound, PercussionDecaysAtFastAndSlowRates) {
    struct Case {
        bool fast;
        bool soft;
        double seconds;
        double level;
    };
    const Case cases[] = {{true, false, 0.075, 1.15}, {false, false, 0.26, 1.15}, {true, true, 0.075, 0.55}};
    double loud = 0;
    for (const Case &c : cases) {
        plainOrgan();
        stopRotors();
        se_param(219, 1);
        se_param(221, c.fast ? 1 : 0);
        se_param(220, c.soft ? 1 : 0);
        se_note_on(kOrgan, 60, 100);
        std::vector<float> x = renderOrgan(0.3);
        const double hz = 2 * noteHz(60);
        // Both windows are 50 ms long and start 100 ms apart, so their ratio depends on the decay
        // alone: exp(-0.1 / 0.075) = 0.264 for fast and exp(-0.1 / 0.26) = 0.681 for slow.
        double early = toneMagnitude(std::vector<float>(x.begin() + frames(0.02), x.begin() + frames(0.07)), hz, kRate);
        double late = toneMagnitude(std::vector<float>(x.begin() + frames(0.12), x.begin() + frames(0.17)), hz, kRate);
        EXPECT_NEAR(late / early, std::exp(-0.1 / c.seconds), 0.02) << "fast " << c.fast;
        // The fast, loud row has to run before the soft one, which is compared with it: 0.55 /
        // 1.15 = 0.478.
        if (!c.soft && c.fast) loud = early;
        if (c.soft) {
            EXPECT_NEAR(early / loud, c.level / 1.15, 0.02);
        }
    }
}

TEST(OrganSound, PercussionOnThirdHarmonicAndItsUpperLimit) {
    plainOrgan();
    se_param(219, 1);
    se_param(222, 1);
    se_note_on(kOrgan, 60, 100);
    std::vector<float> x = renderOrgan(0.1);
    EXPECT_GT(magnitude(x, 3 * noteHz(60), 0, 0.1), 10 * magnitude(x, 2 * noteHz(60), 0, 0.1));
    // The key is let go and its sound given time to end, so that key 120 starts from no keys held.
    // Otherwise its silence could be put down to legato playing.
    se_note_off(kOrgan, 60);
    renderOrgan(0.5);
    // Three times key 120 is above 0.45 cycles per sample: no percussion.
    se_note_on(kOrgan, 120, 100);
    EXPECT_LT(peak(renderOrgan(0.1)), 1e-4);
}

TEST(OrganSound, PercussionTriggersOnlyFromNoKeysHeld) {
    plainOrgan();
    se_param(219, 1);
    // Slow decay keeps the first key's percussion audible through the legato render, where at
    // least 0.3 of it must remain.
    se_param(221, 0);
    stopRotors();
    se_note_on(kOrgan, 60, 100);
    double first = magnitude(renderOrgan(0.1), 2 * noteHz(60), 0, 0.1);
    se_note_on(kOrgan, 64, 100);  // legato: no new trigger
    std::vector<float> legato = renderOrgan(0.1);
    EXPECT_GT(magnitude(legato, 2 * noteHz(60), 0, 0.1), 0.3 * first);
    EXPECT_LT(magnitude(legato, 2 * noteHz(64), 0, 0.1), 0.01 * first);
    se_note_off(kOrgan, 60);
    se_note_off(kOrgan, 64);
    renderOrgan(0.05);
    se_note_on(kOrgan, 67, 100);  // detached: triggers again
    EXPECT_GT(magnitude(renderOrgan(0.1), 2 * noteHz(67), 0, 0.1), 0.5 * first);
}

TEST(OrganSound, RotaryModulatesAtHornAndDrumSpeeds) {
    struct Case {
        const char *name;
        int note;
        int drawbar;
        int mode;
        double hz;
    };
    // A high 1' tone goes through the horn, a low 16' tone through the drum.
    const Case cases[] = {{"horn fast", 84, 8, 2, 6.7}, {"drum fast", 36, 0, 2, 5.7}, {"horn slow", 84, 8, 1, 0.8}};
    for (const Case &c : cases) {
        plainOrgan();
        std::vector<float> levels(9, 0.0f);
        levels[c.drawbar] = 8.0f;
        setDrawbars(levels);
        se_param(223, c.mode);
        se_note_on(kOrgan, c.note, 100);
        // Fast is the starting speed, so a short lead-in will do. For slow, the horn must first
        // fall from 6.7 Hz: with its 0.5 s constant it is within 0.02 Hz of 0.8 after 3 s.
        renderOrgan(c.mode == 2 ? 0.1 : 3.0);
        double tone = noteHz(c.note) / 2 * kDrawbarHarmonic[c.drawbar];
        EXPECT_NEAR(modulationHz(renderOrgan(c.mode == 2 ? 3.0 : 5.0), tone), c.hz, 0.12) << c.name;
    }
}

TEST(OrganSound, RotorsRampWithTheirTimeConstants) {
    struct Case {
        int from, to;
        double hornStart, hornEnd, hornT, drumStart, drumEnd, drumT;
    };
    const Case cases[] = {
        {2, 0, 6.7, 0.0, 0.5, 5.7, 0.0, 1.9},   // fast to stop: slowing down
        {0, 1, 0.0, 0.8, 0.3, 0.0, 0.67, 1.4},  // stop to slow: spinning up
    };
    for (const Case &c : cases) {
        plainOrgan();
        if (c.from == 0) stopRotors();
        se_param(223, c.to);
        int rendered = 0;
        // The block counts are running totals, so each pass renders just the difference. After
        // 1000 blocks, t = 0.667 s and a horn slowing from 6.7 Hz should turn at 6.7 * exp(-1.333)
        // = 1.77 Hz.
        for (int blocks : {1, 100, 1000, 5000}) {
            renderLayer(Layer::Organ, 32 * (blocks - rendered));
            rendered = blocks;
            double t = 32.0 * blocks / kRate;
            EXPECT_NEAR(se::gOrgan.hornSpeed, c.hornEnd + (c.hornStart - c.hornEnd) * std::exp(-t / c.hornT), 2e-3)
                << "mode " << c.to << " after " << blocks << " blocks";
            EXPECT_NEAR(se::gOrgan.drumSpeed, c.drumEnd + (c.drumStart - c.drumEnd) * std::exp(-t / c.drumT), 2e-3)
                << "mode " << c.to << " after " << blocks << " blocks";
        }
    }
    // Stopped rotors freeze the modulation where they stand.
    plainOrgan();
    setDrawbars({0, 0, 0, 0, 0, 0, 0, 0, 8});
    stopRotors();
    se_note_on(kOrgan, 84, 100);
    std::vector<float> x = renderOrgan(1.0);
    EXPECT_NEAR(rms(x, frames(0.1), frames(0.3)), rms(x, frames(0.7), frames(0.9)), 1e-4);
}

TEST(OrganVoices, RetriggerReusesTheVoiceAndAFullBankDropsNotes) {
    plainOrgan();
    se_note_on(kOrgan, 60, 100);
    se_note_on(kOrgan, 60, 100);
    renderOrgan(0.01);
    EXPECT_EQ(se::organActiveVoices(), 1);
    // Key 60 keeps the voice it has, so keys 0 to 63 fill the 64 voices exactly.
    for (int n = 0; n < 70; ++n) se_note_on(kOrgan, n, 100);
    renderOrgan(0.01);
    EXPECT_EQ(se::organActiveVoices(), 64);
    // Keys 64..69 found no voice; their note-offs change nothing.
    for (int n = 64; n < 70; ++n) se_note_off(kOrgan, n);
    // Longer than a released voice needs to fade and free itself, so a voice let go by mistake
    // would show in the count.
    renderOrgan(0.2);
    EXPECT_EQ(se::organActiveVoices(), 64);
}

TEST(OrganVoices, ReleasedVoiceFadesThenFrees) {
    plainOrgan();
    // A 1' tone at 14 kHz passes through the horn alone, delayed by about 4 ms.
    setDrawbars({0, 0, 0, 0, 0, 0, 0, 0, 8});
    stopRotors();
    se_note_on(kOrgan, 93, 100);
    double held = peak(renderOrgan(0.05), frames(0.04));
    se_note_off(kOrgan, 93);
    std::vector<float> x = renderOrgan(0.05);
    EXPECT_EQ(se::organActiveVoices(), 1);  // a 12 ms fade reaches 0.0005 after about 91 ms
    // The peak of a falling tone lies at the window's start: 30 ms less the 4 ms delay is 26 ms of
    // fade, exp(-26 / 12) = 0.115.
    EXPECT_NEAR(peak(x, frames(0.030), frames(0.035)) / held, std::exp(-26.0 / 12), 0.02);
    renderOrgan(0.06);
    EXPECT_EQ(se::organActiveVoices(), 0);
}

TEST(OrganVoices, PanicReleasesEverything) {
    plainOrgan();
    setDrawbars({8});
    for (int n = 40; n < 50; ++n) se_note_on(kOrgan, n, 100);
    renderOrgan(0.02);
    se_panic(1);
    // The keys get no note-off, so only the panic can have freed the voices; 100 ms covers their
    // fade of about 91 ms.
    renderOrgan(0.1);
    EXPECT_EQ(se::organActiveVoices(), 0);
    EXPECT_LT(peak(renderOrgan(0.05)), 1e-3);
}

TEST(OrganSound, TuningShiftsEveryWheel) {
    plainOrgan();
    // A turning horn would swing the pitch far beyond the 0.05 Hz tolerance. 100 cents is one
    // semitone, so key 69 should sound at 466.16 Hz.
    stopRotors();
    setDrawbars({0, 0, 8});
    se_afinacao(kOrgan, 100.0f);
    se_note_on(kOrgan, 69, 100);
    std::vector<float> x = renderOrgan(1.0);
    EXPECT_NEAR(zeroCrossingFrequency(std::vector<float>(x.begin() + frames(0.05), x.end()), kRate),
                440.0 * std::pow(2.0, 1.0 / 12), 0.05);
}
