// Sampler note-on: which regions sound, with which velocity and gain, and
// which voices are choked or stolen.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "orvalis_engine.h"
#include "render_harness.h"
#include "sample_fixtures.h"
#include "sampler/part.h"

using namespace se_test;

namespace {

void drain() {
    float none[2];
    se_render(none, 0);
}

// Region indices of the part's active voices that are not released.
std::multiset<int> sounding(int part) {
    const se::SePart &p = se::gParts[part];
    std::multiset<int> out;
    for (const se::SeVoice &v : p.voices) {
        if (v.active && !v.released) out.insert(static_cast<int>(v.region - v.instrument->regions));
    }
    return out;
}

SeRegion keys(int32_t sample, int lo, int hi) {
    SeRegion r = neutralRegion(sample);
    r.lokey = lo;
    r.hikey = hi;
    return r;
}

class SamplerSelect : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine();
        sample_ = makeSine(480, 48000, 48000);
    }
    void TearDown() override {
        clearParts();
        se_sample_free(sample_);
    }
    // Plays a note on the piano part and answers which regions it started.
    std::multiset<int> play(int note, int velocity = 100) {
        se_panic(0);
        se_note_on(0, note, velocity);
        drain();
        return sounding(0);
    }
    int32_t sample_ = 0;
};

}  // namespace

TEST_F(SamplerSelect, RegionsByKeyVelocityRoundRobinRandomPedalAndController) {
    std::vector<SeRegion> regions = {
        keys(sample_, 0, 59),                              // 0
        keys(sample_, 60, 99),   keys(sample_, 60, 99),    // 1 soft, 2 loud
        keys(sample_, 100, 110),                           // 3 round robin
        keys(sample_, 111, 115), keys(sample_, 111, 115),  // 4, 5 random halves
        keys(sample_, 116, 120),                           // 6 pedal
        keys(sample_, 121, 125),                           // 7 controller condition
        keys(sample_, 126, 127),                           // 8 release trigger only
    };
    regions[1].hivel = 63;
    regions[2].lovel = 64;
    regions[3].seqLength = 3;
    regions[3].seqPosition = 2;
    regions[4].hirand = 0.5f;
    regions[5].lorand = 0.5f;
    regions[6].pedalLo = 64;
    regions[6].pedalHi = 127;
    regions[7].condCc = 1;
    regions[7].condHi = 63;
    regions[7].condIni = 100;
    regions[8].trigger = 1;
    slotRegions(0, regions);

    struct Case {
        int note, velocity;
        std::multiset<int> expected;
    };
    const Case cases[] = {
        {30, 100, {0}}, {70, 40, {1}},  {70, 100, {2}}, {70, 63, {1}},
        {-1, 100, {}},  {128, 100, {}}, {126, 100, {}},  // a release region does not sound at note-on
        {121, 100, {}},                                  // controller 1 never received: condIni 100 is outside 0..63
    };
    for (const Case &c : cases) EXPECT_EQ(play(c.note, c.velocity), c.expected) << "note " << c.note;

    // Round robin: the 2nd, 5th and 8th note-on of key 105 since the slot.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(play(105).size(), (i % 3 == 2) ? 1u : 0u) << "note-on " << i;

    // Random halves: exactly one sounds, and both get their turn.
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        std::multiset<int> s = play(113);
        ASSERT_EQ(s.size(), 1u);
        seen.insert(*s.begin());
    }
    EXPECT_EQ(seen, (std::set<int>{4, 5}));

    se_pedal_nivel(0, 0.3f);
    EXPECT_TRUE(play(118).empty());
    se_pedal_nivel(0, 0.6f);
    EXPECT_EQ(play(118), std::multiset<int>{6});
    se_pedal_nivel(0, 0.0f);

    se_cc(0, 1, 10, 0);
    EXPECT_EQ(play(122), std::multiset<int>{7});
    se_cc(0, 1, 100, 10);
    EXPECT_TRUE(play(122).empty());
}

TEST_F(SamplerSelect, VelocityCurvesAndTransposition) {
    int32_t inst = slotRegions(0, {keys(sample_, 0, 127)});
    struct Case {
        int curve, soft, velocity, expected;
    };
    const Case cases[] = {{2, 0, 64, 64}, {3, 0, 64, 47},   {2, 1, 64, 45},
                          {2, 0, 0, 1},   {1, 0, 127, 127}, {2, 0, 300, 127}};
    for (const Case &c : cases) {
        se_param(112, static_cast<float>(c.curve));
        se_param(113, static_cast<float>(c.soft));
        play(60, c.velocity);
        EXPECT_EQ(se::gParts[0].notes[60].velocity, c.expected) << "curve " << c.curve << " velocity " << c.velocity;
    }
    se_param(112, 2);
    se_param(113, 0);
    se_inst_global(inst, 12, 0, 0, 0);
    play(48);
    EXPECT_TRUE(se::gParts[0].notes[60].held);
    EXPECT_EQ(se::gParts[0].noteMap[48], 60);
    se_inst_global(inst, 100, 0, 0, 0);  // pushes every note off the keyboard
    EXPECT_TRUE(play(48).empty());
}

TEST(SamplerGains, CrossfadeAndVelocityFactors) {
    SeRegion r = neutralRegion(1);
    r.xfInLoKey = 60;
    r.xfInHiKey = 72;
    EXPECT_NEAR(se::regionCrossfadeGain(r, 66, 100), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(se::regionCrossfadeGain(r, 60, 100), 0.0f);
    EXPECT_EQ(se::regionCrossfadeGain(r, 80, 100), 1.0f);
    r.xfKeyGain = 1;
    EXPECT_NEAR(se::regionCrossfadeGain(r, 66, 100), 0.5, 1e-6);
    r.xfOutLoVel = 100;
    r.xfOutHiVel = 120;
    EXPECT_NEAR(se::regionCrossfadeGain(r, 66, 110), 0.5 * std::sqrt(0.5), 1e-6);
    EXPECT_EQ(se::regionCrossfadeGain(r, 66, 120), 0.0f);
}

TEST_F(SamplerSelect, VelocityFactorShapesVoiceGain) {
    // Voice gain relative to velocity 127 at veltrack 100, 200 and 50.
    struct Case {
        float veltrack;
        double expected;
    };
    const Case cases[] = {{100, 0.99 * std::pow(64 / 127.0, 2) + 0.01},
                          {200, std::pow(64 / 127.0, 4) * 0.99 + 0.01},
                          {50, 0.5 * std::pow(64 / 127.0, 2) + 0.5}};
    for (const Case &c : cases) {
        SeRegion r = keys(sample_, 0, 127);
        r.veltrack = c.veltrack;
        clearParts();
        slotRegions(0, {r});
        auto gainAt = [&](int velocity) {
            play(60, velocity);
            for (const se::SeVoice &v : se::gParts[0].voices) {
                if (v.active && !v.released) return v.gainLeft;
            }
            return 0.0f;
        };
        float full = gainAt(127);
        EXPECT_NEAR(gainAt(64) / full, c.expected, 1e-4) << "veltrack " << c.veltrack;
    }
}

TEST_F(SamplerSelect, ChokeGroupsSilenceOtherRegionsOnly) {
    SeRegion hat = keys(sample_, 40, 41);
    hat.offBy = 1;
    hat.group = 1;
    SeRegion open = keys(sample_, 42, 42);
    open.offBy = 1;
    SeRegion closer = keys(sample_, 43, 43);
    closer.group = 1;
    slotRegions(0, {hat, open, closer});
    se_note_on(0, 42, 100);
    se_note_on(0, 40, 100);
    drain();
    // Region 0 (group 1) choked region 1 but leaves itself alone on key 41.
    se_note_on(0, 41, 100);
    drain();
    EXPECT_EQ(sounding(0), (std::multiset<int>{0, 0}));
    se_note_on(0, 43, 100);
    drain();
    EXPECT_EQ(sounding(0), std::multiset<int>{2});
    const float chokeFactor = std::exp(-5.3f / (0.06f * 48000));
    for (const se::SeVoice &v : se::gParts[0].voices) {
        if (v.active && v.released) {
            EXPECT_FLOAT_EQ(v.releaseFactor, chokeFactor);
        }
    }
}

TEST_F(SamplerSelect, StealingTakesTheOldestNoteOnAndReleasedVoicesFirst) {
    slotRegions(0, {keys(sample_, 0, 127)});
    se_param(120, 4);
    for (int note : {60, 61, 62, 63}) {
        se_note_on(0, note, 100);
        render(32);
    }
    se_note_on(0, 64, 100);
    drain();
    const se::SePart &p = se::gParts[0];
    int stolenNote = -1;
    for (const se::SeVoice &v : p.voices) {
        if (v.active && v.stolen) stolenNote = v.note;
    }
    EXPECT_EQ(stolenNote, 60);
    render(960);  // the 6 ms fade has reached the end level
    EXPECT_EQ(se::partActiveVoices(0), 4);

    se_note_off(0, 62);  // now released: taken before older held notes
    drain();
    se_note_on(0, 65, 100);
    drain();
    for (const se::SeVoice &v : p.voices) {
        if (v.active && v.stolen) {
            EXPECT_EQ(v.note, 62);
        }
    }
}

TEST_F(SamplerSelect, AllSlotsTakenSwitchesOffTheHighestScoreAtOnce) {
    std::vector<SeRegion> four(4, keys(sample_, 0, 127));
    slotRegions(0, four);
    se_param(120, 256);
    for (int note = 0; note < 64; ++note) {
        se_note_on(0, note, 100);
        render(1);
    }
    ASSERT_EQ(se::partActiveVoices(0), 256);
    se_note_on(0, 100, 100);
    drain();
    // The oldest note-on was stolen, and its four voices made room at once.
    EXPECT_EQ(se::partActiveVoices(0), 256);
    int newVoices = 0, oldest = 0;
    for (const se::SeVoice &v : se::gParts[0].voices) {
        newVoices += v.active && v.note == 100;
        oldest += v.active && v.note == 0;
    }
    EXPECT_EQ(newVoices, 4);
    EXPECT_EQ(oldest, 0);
    std::vector<float> out = render(4800);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(rms(out), 0.01);
}

TEST_F(SamplerSelect, ControllerTriggeredRegions) {
    SeRegion pedalNoise = keys(sample_, 0, 127);
    pedalNoise.onCC = 64;
    pedalNoise.onCCLo = 0;
    pedalNoise.onCCHi = 10;
    pedalNoise.keycenter = 200;  // outside the keyboard: must not break damping or note-off
    slotRegions(0, {pedalNoise});
    EXPECT_TRUE(play(60).empty());  // never by a note
    se_cc(0, 64, 0, 127);
    drain();
    EXPECT_EQ(sounding(0).size(), 1u);
    se_cc(0, 64, 5, 0);  // still inside the range: no new voice
    drain();
    EXPECT_EQ(sounding(0).size(), 1u);
    se_pedal_nivel(0, 0.5f);
    render(4800);  // half pedal damping skips the voice of key 200
    se_param(114, -60);
    se_cc(0, 64, 127, 5);
    se_cc(0, 64, 0, 127);
    drain();
    EXPECT_EQ(sounding(0).size(), 1u);  // noise level -60 dB: nothing triggered
}
