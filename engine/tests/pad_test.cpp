// The chord pad's level: part 5 faded in and out by the gate, added to the
// dry bus with gain x gate squared.
#include <gtest/gtest.h>

#include <vector>

#include "render_harness.h"
#include "sample_fixtures.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;
constexpr int kPadLayer = 4;
constexpr int kPadFade = 602, kPadReset = 603, kPadOn = 605;

// A pad playing a held 440 Hz tone (3 s sample) with the given fade time.
class Pad : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine(kRate);
        clearParts();
        ASSERT_GT(sample_.id, 0);
        ASSERT_GT(slotRegions(5, {neutralRegion(sample_.id, 69)}), 0);
    }
    void TearDown() override { clearParts(); }

    void play(float fade) {
        se_param(kPadFade, fade);
        se_param(kPadOn, 1);
        se_note_on(kPadLayer, 69, 127);
    }

    SampleId sample_{makeSine(440, kRate, 3 * kRate)};
};

// Peak of one channel in the 2 ms around time t (seconds) of a render.
double peakAt(const std::vector<float> &stereo, double t) {
    std::vector<float> left = channel(stereo, 0);
    const size_t at = static_cast<size_t>(t * kRate);
    return peak(left, at - kRate / 1000, at + kRate / 1000);
}

TEST_F(Pad, GateFadesInWithTheSquareOfItsLevel) {
    play(0.1f);
    std::vector<float> out = render(kRate / 5);
    const double full = peakAt(out, 0.15);
    ASSERT_GT(full, 0.05);
    // Halfway through the fade the gate is 0.5: a quarter of the level.
    EXPECT_NEAR(peakAt(out, 0.05) / full, 0.25, 0.02);
    EXPECT_LT(peakAt(out, 0.002) / full, 0.01);
}

TEST_F(Pad, GateFadesOutAndStaysSilent) {
    play(0.0f);
    const double full = peakAt(render(kRate / 10), 0.05);
    ASSERT_GT(full, 0.05);
    se_param(kPadFade, 0.1f);
    se_param(kPadOn, 0);
    std::vector<float> out = render(kRate / 5);
    EXPECT_NEAR(peakAt(out, 0.05) / full, 0.25, 0.02);
    EXPECT_EQ(peak(out, 2 * static_cast<size_t>(0.1 * kRate + 32)), 0.0);
}

TEST_F(Pad, ResetSilencesAtOnce) {
    play(0.0f);
    ASSERT_GT(peakAt(render(kRate / 10), 0.05), 0.05);
    // From silence the gate climbs back over 2.5 s: nothing audible yet, not
    // even in the first frames after the reset.
    se_param(kPadFade, 2.5f);
    se_param(kPadReset, 1);
    std::vector<float> out = render(256);
    EXPECT_LT(peak(out), 1e-4);
}

}  // namespace
