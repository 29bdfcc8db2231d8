// Piano lid and sympathetic resonance on the piano layer buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bus_harness.h"
#include "effects.h"
#include "render_harness.h"

using namespace se_test;

namespace {

const Stage kLid = se::pianoLid;

// Each call starts from a fresh engine, so no filter state or glide is left from an earlier case.
// Parameter 122 takes the position, and the cut-off goes to the parameter of that same position:
// lid(1, 2000) sets 122 to 1 and 124 to 2000.
void lid(int position, float cutoff) {
    freshEngine();
    setParams({{122, static_cast<float>(position)}, {123 + position, cutoff}});
}

}  // namespace

TEST(PianoLid, LowPassAndAttenuationPerPosition) {
    struct Case {
        int position;
        float cutoff;
        double hz;
        double gain;
        double tolerance;
    };
    // 0.708 is about -3 dB and 0.891 about -1 dB. At four times the cut-off a 24 dB per octave
    // slope leaves 1 / 4^4 = 1/256, so the second row expects about 0.0028 and needs the tighter
    // tolerance.
    const Case cases[] = {
        {0, 1100, 100, 0.708, 0.005},              // closed: attenuated
        {0, 1100, 4400, 0.708 / 256, 0.001},       // two octaves up: 24 dB per octave
        {1, 2000, 100, 0.891, 0.005},              // half open
        {1, 2000, 2000, 0.891 * M_SQRT1_2, 0.01},  // Butterworth: -3 dB at the cut-off
        {0, 50, 100, 0.708 * M_SQRT1_2, 0.01},     // 50 Hz counts as 100 Hz
        {2, 10000, 100, 1.0, 0.005},
    };
    for (const Case &c : cases) {
        lid(c.position, c.cutoff);
        EXPECT_NEAR(sineGain(kLid, c.hz, 0.5), c.gain, c.tolerance) << c.position << " " << c.cutoff << " " << c.hz;
    }
}

TEST(PianoLid, OpenWithFullCutoffPassesUnchanged) {
    lid(2, 20000);
    std::vector<float> in = stereoSine(1000, 0.5, 4800), out = in;
    runStage(kLid, out);
    // Equality without a tolerance: even a filter at 20 kHz would alter the samples a little, so
    // the stage has to leave them as they are.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i]);
}

TEST(PianoLid, AttenuationDoesNotDependOnThePreviousPosition) {
    // Closed lid with its cut-off at 20 kHz: attenuated to 0.708 whether the
    // lid filter was idle before or came from the half-open position.
    for (bool fromHalf : {false, true}) {
        freshEngine();
        setParams({{123, 20000}, {124, 2000}});
        if (fromHalf) {
            setParams({{122, 1}});
            // 4800 stereo frames of silence, 100 ms at 48 kHz, outlast the glide of about 40 ms,
            // so the lid has settled half open before it closes.
            std::vector<float> settle(2 * 4800);
            runStage(kLid, settle);
        }
        setParams({{122, 0}});
        EXPECT_NEAR(sineGain(kLid, 1000, 0.5), 0.708, 0.005) << (fromHalf ? "from half" : "from idle");
    }
}

TEST(PianoLid, PositionChangeGlides) {
    lid(2, 20000);
    std::vector<float> open = stereoSine(100, 0.5, 4800);
    runStage(kLid, open);
    // No fresh engine here: the glide has to start from the open state the first run left.
    setParams({{122, 0}, {123, 1100}});
    std::vector<float> closing = stereoSine(100, 0.5, 24000);
    runStage(kLid, closing);
    std::vector<float> left = channel(closing, 0);
    // About 40 ms from open to closed, no jump.
    EXPECT_GT(peak(left, 0, 480), 0.95 * 0.5);
    // Frame 19200 is 400 ms in, far past the glide, so this is the settled level: 0.708 * 0.5 =
    // 0.354.
    EXPECT_NEAR(peak(left, 19200), 0.708 * 0.5, 0.005);
}

TEST(PianoResonance, RingsOnlyWhileThePedalDrivesIt) {
    struct Case {
        const char *name;
        float amount;
        bool pedal;
        bool sustainSwitch;
        bool rings;
    };
    const Case cases[] = {
        {"pedal down", 100, true, true, true},
        {"pedal up", 100, false, true, false},
        {"sustain switch off", 100, true, false, false},
        {"amount 0", 0, true, true, false},
    };
    for (const Case &c : cases) {
        freshEngine();
        setParams({{121, c.amount}, {105, c.sustainSwitch ? 1.0f : 0.0f}});
        se_pedal(0, c.pedal ? 1 : 0);
        setParams({});
        // A C2 burst, then silence: the C2 comb keeps ringing.
        std::vector<float> bus = stereoSine(65.406, 0.5, 48000);
        std::fill(bus.begin() + 2 * 9600, bus.end(), 0.0f);
        runStage(se::pianoResonance, bus);
        std::vector<float> left = channel(bus, 0);
        // The burst ends at frame 9600; starting 4800 frames later keeps the input itself out of
        // the measurement.
        std::vector<float> tail(left.begin() + 14400, left.end());
        if (c.rings) {
            EXPECT_GT(rms(tail), 1e-3) << c.name;
            // The ring must also be tuned: three times stronger at C2 than at 58 Hz, about two
            // semitones below.
            EXPECT_GT(toneMagnitude(tail, 65.406, 48000), 3 * toneMagnitude(tail, 58, 48000)) << c.name;
        } else {
            EXPECT_EQ(peak(tail), 0.0) << c.name;
        }
    }
}

TEST(PianoResonance, NextPressStartsFromSilence) {
    freshEngine();
    setParams({{121, 100}});
    se_pedal(0, 1);
    setParams({});
    std::vector<float> burst = stereoSine(65.406, 0.5, 9600);
    runStage(se::pianoResonance, burst);
    se_pedal(0, 0);
    setParams({{121, 0}});
    std::vector<float> fade(2 * 24000);
    runStage(se::pianoResonance, fade);  // the amount fades, then the combs are cleared
    setParams({{121, 100}});
    se_pedal(0, 1);
    setParams({});
    std::vector<float> quiet(2 * 9600);
    runStage(se::pianoResonance, quiet);
    // The input is silent, so any remainder of the burst in the combs would show up here.
    EXPECT_EQ(peak(quiet), 0.0);
}
