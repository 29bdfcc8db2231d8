// Compressor, reverb, master EQ and the output stage measured on the
// master bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bus_harness.h"
#include "effects.h"
#include "realtime_counter.h"
#include "render_harness.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;
const Stage kPost = se::effectsPost;

// Master volume 0 dB, the given settings, then half a second of silence so
// gates and gains settle.
void masterPath(std::initializer_list<std::pair<int, float>> params, int rate = kRate) {
    // A fresh engine per call keeps reverb tails, gains and meters of one case out of the next.
    freshEngine(rate);
    setParams({{0, 0}});
    // These come after the 0 dB default, so a test can still override the volume, as {0, 6} does.
    setParams(params);
    std::vector<float> settle(2 * static_cast<size_t>(rate) / 2);
    runStage(kPost, settle);
}

// Converts an amplitude ratio, not a power ratio: 0.5 gives about -6 dB.
double db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace

TEST(Compressor, GainReductionFollowsThresholdAndRatio) {
    struct Case {
        float ratio;
        double over;
        double reductionDb;
    };
    // With ratio 4 the slope is 1 - 1/4 = 0.75, so 12 dB over the threshold is reduced by 9 dB.
    // The 8 dB knee reaches 4 dB to each side, which puts -8 below it and 12 above it.
    const Case cases[] = {
        {4, 0, 0.75},              // at the threshold: slope x 1 dB (8 dB knee)
        {4, 12, 9},                // above the knee: slope x over
        {2, 12, 6},   {1, 12, 0},  // ratio 1: no reduction, no make-up
        {0.5, 12, 0},              // below 1 counts as 1
        {4, -8, 0},                // below the knee
    };
    const float thr = -18;
    for (const Case &c : cases) {
        masterPath({{530, 1}, {531, thr}, {532, c.ratio}});
        const float level = static_cast<float>(std::pow(10, (thr + c.over) / 20));
        // A constant level gives the detector no ripple, so after half a second the meter and the
        // last sample show the settled gain.
        std::vector<float> bus = stereoConstant(level, level, kRate / 2);
        runStage(kPost, bus);
        float meters[16];
        se_meters(meters);
        EXPECT_NEAR(meters[2], c.reductionDb, 0.02) << c.ratio << " " << c.over;
        const double slope = 1 - 1 / std::max(1.0f, c.ratio);
        // Make-up gain depends on the settings and not on the input. Ratio 4 at -18 dB gives 0.45
        // * 0.75 * 18 = 6.075 dB, so the case 12 dB over ends at 6.075 - 9 = -2.925 dB.
        const double makeUpDb = -0.45 * slope * thr;
        EXPECT_NEAR(db(bus.back() / level), makeUpDb - c.reductionDb, 0.05) << c.ratio << " " << c.over;
    }
}

TEST(Compressor, MeterReadsZeroOnceFadedOut) {
    masterPath({{530, 1}, {532, 4}});
    std::vector<float> loud = stereoConstant(0.5f, 0.5f, 4800);
    runStage(kPost, loud);
    float meters[16];
    se_meters(meters);
    EXPECT_GT(meters[2], 1.0f);
    setParams({{530, 0}});
    // The signal stays loud while the compressor fades out, so the meter has to reach exactly zero
    // because of the switch and not because the input went quiet.
    loud = stereoConstant(0.5f, 0.5f, 9600);
    runStage(kPost, loud);
    se_meters(meters);
    EXPECT_EQ(meters[2], 0.0f);
}

TEST(Reverb, FirstReflectionArrivesAfterPreDelayAndShortestLine) {
    // Pre-delay plus the shortest line; the diffusers pass -0.6 of the input at once.
    struct Case {
        int type;
        int rate;
        size_t arrival;
    };
    // Arrivals are in frames at the case's own rate: 96 frames at 48 kHz are 2 ms, 2160 are 45 ms,
    // and 970 at 44.1 kHz are about 22 ms.
    const Case cases[] = {{0, 48000, 96 + 347}, {3, 48000, 2160 + 1684}, {2, 44100, 970 + 998}};
    for (const Case &c : cases) {
        masterPath({{540, 1}, {541, static_cast<float>(c.type)}, {543, 100}, {544, 0}}, c.rate);
        std::vector<float> bus(2 * 8000);
        bus[0] = bus[1] = 1;
        runStage(kPost, bus);
        // The impulse sits in frame 0, so the search begins one frame later. If no reflection
        // comes, it stops at 8000, which matches no case.
        size_t first = 1;
        while (first < 8000 && bus[2 * first] == 0 && bus[2 * first + 1] == 0) ++first;
        EXPECT_EQ(first, c.arrival) << "type " << c.type;
    }
}

TEST(Reverb, TailDecaysAtTheDecayTime) {
    for (float decay : {1.0f, 2.8f}) {
        masterPath({{540, 1}, {541, 2}, {542, decay}, {543, 100}, {544, 0}});
        std::vector<float> bus(2 * 2 * kRate);
        // The burst lasts only 10 ms, so both measuring windows below contain pure tail.
        for (int i = 0; i < 480; ++i) bus[2 * i] = bus[2 * i + 1] = 0.3f * std::sin(2 * M_PI * 500 * i / kRate);
        runStage(kPost, bus);
        std::vector<float> left = channel(bus, 0);
        // The windows start at 0.2 s and 0.7 s. Half a second of a 60 dB decay is 30 dB for a
        // decay time of 1 s and about 10.7 dB for 2.8 s.
        const size_t a = kRate / 5, b = a + kRate / 2;
        double drop = db(rms(left, a, a + 4800) / rms(left, b, b + 4800));
        EXPECT_NEAR(drop, 60.0 / decay * 0.5, 4.0) << decay;
    }
}

TEST(Reverb, SwitchedOffTailRingsOutThenTheBusIsDry) {
    masterPath({{540, 1}, {543, 50}});
    std::vector<float> burst = stereoSine(300, 0.5, kRate / 4);
    runStage(kPost, burst);
    setParams({{540, 0}});
    std::vector<float> tail(2 * 8 * kRate);
    runStage(kPost, tail);
    // Switching off must not cut the tail: the first 100 ms still ring, while the last full second
    // of the eight is exactly zero.
    EXPECT_GT(rms(channel(tail, 0), 0, 4800), 0.01);
    EXPECT_EQ(peak(tail, tail.size() - 2 * kRate), 0.0);
    std::vector<float> in = stereoSine(300, 0.5, 4800), out = in;
    runStage(kPost, out);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6);
}

TEST(Reverb, WheelAddsReverbWithoutMix) {
    masterPath({{540, 1}, {543, 0}});
    std::vector<float> bus(2 * kRate / 2);
    bus[0] = bus[1] = 1;
    // runStage works in place, so the dry run gets a copy and the same impulse remains for the run
    // with the wheel up.
    std::vector<float> dry = bus;
    runStage(kPost, dry);
    EXPECT_LT(rms(channel(dry, 0), 4800), 1e-4);
    se_roda(2, 1.0f);
    setParams({});
    std::vector<float> settle(2 * kRate / 2);
    runStage(kPost, settle);
    runStage(kPost, bus);
    EXPECT_GT(rms(channel(bus, 0), 4800), 1e-3);
}

TEST(MasterEq, BandsShapeTheSpectrum) {
    struct Case {
        int id;
        float gain;
        double hz;
        double expectedDb;
        double tolerance;
    };
    // The last case measures the 551 band far from its own range, at 2000 Hz, where its 12 dB
    // boost should have almost no effect.
    const Case cases[] = {
        {551, 12, 25, 12, 0.6},  {552, 12, 400, 12, 0.1}, {554, -12, 2500, -12, 0.1},
        {556, 12, 20000, 12, 1}, {551, 12, 2000, 0, 0.3},
    };
    for (const Case &c : cases) {
        masterPath({{550, 1}, {c.id, c.gain}});
        // The sine is kept small so that a 12 dB boost, about 0.2, stays well under the limiter's
        // 0.89 ceiling and the EQ is measured alone.
        EXPECT_NEAR(db(sineGain(kPost, c.hz, 0.05)), c.expectedDb, c.tolerance) << c.id << " at " << c.hz;
    }
}

TEST(MasterEq, OffPassesTheBusUnchanged) {
    // The bands keep their 12 dB settings while the EQ is off, so any filtering left over would
    // show in the comparison.
    masterPath({{550, 1}, {551, 12}, {556, -12}});
    setParams({{550, 0}});
    std::vector<float> settle = stereoSine(100, 0.5, kRate / 2);
    runStage(kPost, settle);
    std::vector<float> in = stereoSine(100, 0.5, 4800), out = in;
    runStage(kPost, out);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6);
}

TEST(Output, LimiterHoldsTheCeilingForLoudInput) {
    // 6 dB on a full-scale sine peaks near 2.0, so the limiter has to take off about 7 dB.
    masterPath({{0, 6}});
    std::vector<float> bus = stereoSine(100, 1.0, kRate);
    runStage(kPost, bus);
    double p = peak(bus);
    EXPECT_LE(p, 0.89 + 1e-6);
    // The lower bound catches a limiter that turns the signal down further than the ceiling asks.
    EXPECT_GT(p, 0.85);
    std::vector<float> hot = stereoConstant(50.0f, -50.0f, 4800);
    runStage(kPost, hot);
    EXPECT_LE(peak(hot), 1.0);
}

TEST(Output, VolumeScalesQuietSignals) {
    for (float volumeDb : {-2.4f, -12.0f, 0.0f}) {
        masterPath({{0, volumeDb}});
        EXPECT_NEAR(db(sineGain(kPost, 440, 0.1)), volumeDb, 0.01) << volumeDb;
    }
}

TEST(MasterPath, EveryStageOnRendersWithoutAllocating) {
    freshEngine();
    for (int id : {500, 510, 520, 530, 540, 550}) se_param(id, 1);
    se_param(121, 50);
    se_param(122, 0);
    se_param(200, 1);
    se_note_on(1, 60, 100);
    std::vector<float> buf(2 * 512);
    // The first call applies the queued settings and the note, so the scope below counts steady
    // rendering only.
    se_render(buf.data(), 512);
    RealTimeScope scope;
    for (int i = 0; i < 20; ++i) se_render(buf.data(), 512);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.blockingCalls(), 0);
    EXPECT_GT(peak(buf), 0.01);
    EXPECT_LE(peak(buf), 1.0);
}

TEST(Reverb, TypeChangeCrossfadesWithoutAJump) {
    masterPath({{540, 1}, {541, 0}, {543, 100}});
    std::vector<float> bus = stereoSine(200, 0.3, kRate / 2);
    runStage(kPost, bus);
    // Largest step between neighbouring samples of the running tail...
    auto largestStep = [](const std::vector<float> &x) {
        // Samples are interleaved, so x[i] and x[i - 2] are neighbours in the left channel.
        double step = 0;
        for (size_t i = 2; i < x.size(); i += 2) step = std::max(step, std::fabs(double(x[i]) - x[i - 2]));
        return step;
    };
    // The input is silent from here on, so both measurements see only the tail. A hard switch
    // between rooms would appear as one large step.
    std::vector<float> before(2 * 4800);
    runStage(kPost, before);
    setParams({{541, 3}});
    std::vector<float> after(2 * 4800);
    runStage(kPost, after);
    // ...is no larger across the switch to the longest room.
    EXPECT_LT(largestStep(after), 1.5 * largestStep(before));
}
