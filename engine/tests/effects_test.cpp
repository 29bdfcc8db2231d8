// Modulation, delay and amp simulator measured on the FX bus.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bus_harness.h"
#include "effects.h"
#include "render_harness.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;
const Stage kPre = se::effectsPre;

// Enables the modulation and lets its gate open fully.
void modulation(int type, float rate, float amount) {
    freshEngine();
    setParams({{500, 1}, {501, static_cast<float>(type)}, {502, rate}, {503, amount}});
    std::vector<float> settle(2 * kRate / 2);
    runStage(kPre, settle);
}

double minOf(const std::vector<float> &x) { return *std::min_element(x.begin(), x.end()); }
double maxOf(const std::vector<float> &x) { return *std::max_element(x.begin(), x.end()); }

}  // namespace

TEST(Modulation, AmountZeroPassesUnchanged) {
    for (int type : {0, 1, 3}) {
        modulation(type, 3.0f, 0.0f);
        std::vector<float> in = stereoSine(440, 0.5, 4800);
        std::vector<float> out = in;
        runStage(kPre, out);
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-5) << "type " << type << " at " << i;
    }
}

TEST(Modulation, TremoloSwingsFromSilenceToFullAtTheRate) {
    modulation(0, 5.0f, 100.0f);
    std::vector<float> bus = stereoConstant(1, 1, kRate);
    runStage(kPre, bus);
    std::vector<float> left = channel(bus, 0);
    EXPECT_NEAR(minOf(left), 0.0, 1e-3);
    EXPECT_NEAR(maxOf(left), 1.0, 1e-3);
    for (float &v : left) v -= 0.5f;
    EXPECT_NEAR(zeroCrossingFrequency(left, kRate), 5.0, 0.05);
}

TEST(Modulation, RingModulatorCarrierIsSixtyTimesTheRate) {
    modulation(3, 10.0f, 100.0f);
    std::vector<float> bus = stereoConstant(0.5f, 0.5f, kRate / 4);
    runStage(kPre, bus);
    std::vector<float> left = channel(bus, 0);
    EXPECT_NEAR(zeroCrossingFrequency(left, kRate), 600.0, 1.0);
    EXPECT_NEAR(maxOf(left), 0.5, 1e-3);
}

TEST(Modulation, AutoPanKeepsEqualPower) {
    modulation(1, 2.0f, 100.0f);
    std::vector<float> bus = stereoConstant(1, 1, kRate);
    runStage(kPre, bus);
    double lo = 10, hi = 0;
    for (size_t i = 0; i < bus.size(); i += 2) {
        ASSERT_NEAR(bus[i] * bus[i] + bus[i + 1] * bus[i + 1], 2.0, 1e-3);
        lo = std::min(lo, double(bus[i]));
        hi = std::max(hi, double(bus[i]));
    }
    EXPECT_NEAR(lo, 0.0, 1e-3);             // fully right
    EXPECT_NEAR(hi, std::sqrt(2.0), 1e-3);  // fully left
}

TEST(Modulation, PhaserHasUnityFeedbackGainAtLowFrequencyAndADeepNotch) {
    modulation(2, 1.0f, 0.0f);  // amount 0: the stages stand still
    // At low frequencies the all-pass chain is in phase: 0.6 (1 + 1/0.65).
    EXPECT_NEAR(sineGain(kPre, 10, 0.1), 0.6 * (1 + 1 / 0.65), 0.03);
    double deepest = 10;
    for (double hz = 400; hz <= 2500; hz *= 1.1) deepest = std::min(deepest, sineGain(kPre, hz, 0.1, kRate, 2400));
    // Where the chain turns half a cycle: 0.6 (1 - 1/1.35).
    EXPECT_LT(deepest, 0.2);
}

TEST(Modulation, WahPeaksAtItsCentre) {
    modulation(4, 1.0f, 0.0f);  // amount 0: centre 900 Hz
    // Band-pass gain 1/k = 3.2 at the centre.
    EXPECT_NEAR(sineGain(kPre, 900, 0.1), 2.2 * 3.2 + 0.25, 0.2);
    modulation(4, 1.0f, 0.0f);
    EXPECT_LT(sineGain(kPre, 60, 0.1), 0.6);
}

TEST(Modulation, AutoWahOpensWithTheInputLevel) {
    auto gainAt3k = [](double amplitude) {
        modulation(5, 1.0f, 100.0f);
        return sineGain(kPre, 3000, amplitude, kRate, 9600);
    };
    double loud = gainAt3k(0.5), quiet = gainAt3k(0.005);
    EXPECT_GT(loud, 3.0);
    EXPECT_LT(quiet, 1.0);
}

TEST(Modulation, SwitchingOnAndOffCrossfades) {
    freshEngine();
    setParams({{501, 0}, {503, 100}, {502, 0}});  // tremolo at phase 0: gain 0.5
    std::vector<float> bus = stereoConstant(1, 1, 32);
    setParams({{500, 1}});
    runStage(kPre, bus);
    // One sub-block of a 15 ms gate: 1 - exp(-32 / 720) of the way.
    EXPECT_NEAR(bus[0], 1 - 0.5 * (1 - std::exp(-32.0 / 720)), 1e-4);
    setParams({{500, 0}});
    std::vector<float> tail = stereoConstant(1, 1, kRate / 4);
    runStage(kPre, tail);
    EXPECT_EQ(tail[tail.size() - 2], 1.0f);  // skipped once the gate has closed
}

namespace {

// Delay on with tape and ping-pong off; time settles first.
void delay(float tempo, float index, float feedback, int rate = kRate) {
    freshEngine(rate);
    setParams({{1, tempo}, {510, 1}, {511, index}, {512, feedback}, {513, 100}, {514, 0}, {515, 0}});
    std::vector<float> settle(2 * rate);
    runStage(kPre, settle);
}

std::vector<float> impulseResponse(int frames, float amplitude = 1) {
    std::vector<float> bus(2 * static_cast<size_t>(frames));
    bus[0] = bus[1] = amplitude;
    runStage(kPre, bus);
    return bus;
}

}  // namespace

TEST(Delay, EchoArrivesAtTheTempoTime) {
    struct Case {
        float tempo, index;
        int frames;
    };
    const Case cases[] = {
        {120, 2, 24000},  // one beat at 120 BPM: 0.5 s
        {120, 5, 12000},  // half a beat
        {90, 0, 64000},   // two beats at 90 BPM
        {10, 7, 36000},   // tempo below 20 counts as 20: a quarter beat = 0.75 s
        {20, 0, 240000},  // six seconds limited to five
    };
    for (const Case &c : cases) {
        delay(c.tempo, c.index, 0);
        std::vector<float> out = impulseResponse(c.frames + 2000);
        size_t echo = loudestFrame(out, 0, 100);
        EXPECT_NEAR(double(echo), c.frames, 3) << c.tempo << " BPM, index " << c.index;
        EXPECT_GT(out[2 * echo], 0.3);
    }
}

TEST(Delay, LongestTimeFitsTheLineAt96kHz) {
    // Five seconds are 480000 samples at 96 kHz, more than a line holds: the
    // time is limited to the line instead of reading stale or wrapped audio.
    delay(20, 0, 0, 96000);
    std::vector<float> out = impulseResponse(300000);
    size_t echo = loudestFrame(out, 0, 100);
    EXPECT_GT(echo, 261000u);
    EXPECT_LT(echo, 262144u);
    EXPECT_GT(out[2 * echo], 0.3);
    EXPECT_LT(peak(channel(out, 0), 100, echo - 100), 1e-6);
}

TEST(Delay, FeedbackIsLimitedAndPingPongAlternatesSides) {
    freshEngine();
    setParams({{1, 120}, {510, 1}, {511, 7}, {512, 100}, {513, 100}, {514, 1}, {515, 0}});
    std::vector<float> settle(2 * kRate);
    runStage(kPre, settle);
    // A 1 kHz burst: the tone filters barely touch it.
    const int spacing = 6000;  // a quarter beat at 120 BPM
    std::vector<float> bus = stereoSine(1000, 0.2, 5 * spacing);
    for (size_t i = 2 * 480; i < bus.size(); ++i) bus[i] = 0;
    runStage(kPre, bus);
    auto echo = [&](int k, int ch) { return rms(channel(bus, ch), k * spacing, k * spacing + 480); };
    EXPECT_GT(echo(1, 0), 3 * echo(1, 1));   // first echo left
    EXPECT_GT(echo(2, 1), 3 * echo(2, 0));   // second echo right
    double ratio = echo(3, 0) / echo(1, 0);  // two trips through the feedback
    EXPECT_NEAR(std::sqrt(ratio), 0.92, 0.02);
}

TEST(Delay, SwitchedOffEchoesRingOutAndTheLinesStartSilentAgain) {
    freshEngine();
    setParams({{1, 300}, {510, 1}, {511, 7}, {512, 50}, {513, 100}, {514, 0}, {515, 1}});
    // Fill the lines with a second of loud noise at a short time.
    std::vector<float> noise(2 * kRate);
    uint32_t seed = 1;
    for (float &v : noise) v = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    runStage(kPre, noise);
    setParams({{510, 0}});
    std::vector<float> tail(2 * 2 * kRate);
    runStage(kPre, tail);
    // The echoes ring out at the frozen level, then the stage stops.
    EXPECT_GT(rms(channel(tail, 0), 0, 2400), 0.01);
    EXPECT_EQ(peak(tail, tail.size() - 2 * kRate / 2), 0.0);
    // A long time now reads back where the noise was written: it must be gone.
    setParams({{1, 60}, {511, 0}, {512, 0}, {510, 1}});
    std::vector<float> quiet(2 * 3 * kRate);
    runStage(kPre, quiet);
    EXPECT_EQ(peak(quiet), 0.0);
}

namespace {

void amp(float drive, float bass, float mid, float treble) {
    freshEngine();
    setParams({{520, 1}, {521, drive}, {522, bass}, {523, mid}, {524, treble}});
    std::vector<float> settle(2 * kRate / 2);
    runStage(kPre, settle);
}

}  // namespace

TEST(Amp, ShaperIsAsymmetric) {
    amp(0, 0, 0, 0);
    std::vector<float> bus = stereoConstant(1.0f, -1.0f, 4800);
    runStage(kPre, bus);
    // soft clip(1.5) and 1.12 soft clip(-1.1); the flat tone stack passes DC.
    EXPECT_NEAR(bus[bus.size() - 2], 1.5 * 29.25 / 47.25, 1e-4);
    EXPECT_NEAR(bus[bus.size() - 1], -1.12 * 1.1 * 28.21 / 37.89, 1e-4);
}

TEST(Amp, ToneStackShapesTheSpectrum) {
    struct Case {
        float bass, mid, treble;
        double hz, expectedDb;
    };
    const Case cases[] = {
        {12, 0, 0, 30, 12},   {-12, 0, 0, 30, -12},  {0, -12, 0, 1800, -12},
        {0, 12, 0, 1800, 12}, {0, 0, 12, 18000, 12}, {12, 0, 0, 5000, 0},
    };
    for (const Case &c : cases) {
        amp(0, 0, 0, 0);
        double flat = sineGain(kPre, c.hz, 0.01);
        amp(0, c.bass, c.mid, c.treble);
        double shaped = sineGain(kPre, c.hz, 0.01);
        EXPECT_NEAR(20 * std::log10(shaped / flat), c.expectedDb, 1.0) << c.hz << " Hz";
    }
}

TEST(Amp, DriveRaisesTheInputAndTheMakeUpLowersTheOutput) {
    amp(12, 0, 0, 0);
    // Small signals: pre-gain x shaper slope x make-up; the shaper's slope is
    // 1.5 for the positive half and 1.12 x 1.1 for the negative half.
    double gain = sineGain(kPre, 1000, 0.001);
    EXPECT_NEAR(gain, std::pow(10, 0.6) * (1.5 + 1.232) / 2 * std::pow(10, -0.62 * 0.6), 0.02);
}
