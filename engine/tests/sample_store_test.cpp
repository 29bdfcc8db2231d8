// Sample table: creation from PCM, limits, freeing and the sample tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "orvalis_engine.h"
#include "sample_fixtures.h"
#include "samples.h"

using namespace se_test;

namespace {

// Copies the sample's interleaved values, so a later in-place edit does not change a result
// already taken. An id that is not live gives an empty vector, which makes a comparison fail
// instead of reading through null.
std::vector<int16_t> frames(int32_t id) {
    se::SeSample *s = se::liveSample(id);
    if (!s) return {};
    const int16_t *d = s->data.load();
    return std::vector<int16_t>(d, d + size_t(s->frames) * s->channels);
}

}  // namespace

TEST(SampleStore, CreationArgumentsAreChecked) {
    std::vector<int16_t> pcm(8, 100);
    struct Case {
        const int16_t *data;
        int frames, channels, rate, expected;
    };
    // Bad arguments expect -1 and an oversized request -2. The oversized case passes the same
    // 8-value buffer, so it has to be turned down before the input is read.
    const Case cases[] = {
        {pcm.data(), 1, 1, 44100, -1},                                      // at least 2 frames
        {pcm.data(), 2, 3, 44100, -1},                                      // 1 or 2 channels
        {pcm.data(), 2, 0, 44100, -1},          {pcm.data(), 2, 1, 0, -1},  // rate must be positive
        {pcm.data(), 2, 1, -44100, -1},         {nullptr, 2, 1, 44100, -1},
        {pcm.data(), 0x7fffffff, 2, 44100, -2},  // beyond what one sample may hold
    };
    for (const Case &c : cases) {
        EXPECT_EQ(se_sample_pcm16(c.data, c.frames, c.channels, c.rate), c.expected)
            << c.frames << " frames, " << c.channels << " channels, rate " << c.rate;
    }
    // Four stereo frames use exactly the 8 values of pcm.
    SampleId id(se_sample_pcm16(pcm.data(), 4, 2, 44100));
    ASSERT_GT(id.id, 0);
    EXPECT_EQ(frames(id.id), pcm);
}

// A source for se_sample_fill: writes a stereo ramp into what it is given and
// says it wrote `writes` frames (too many, too few, or a refusal).
struct Fill {
    int32_t writes;
    int32_t asked = 0;
    // Puts two values in each frame, so a call that gets this far must be for a stereo buffer.
    static int32_t write(void *context, int16_t *pcm, int32_t frames) {
        Fill &f = *static_cast<Fill *>(context);
        f.asked = frames;
        // The clamp keeps the writing inside the buffer even when the reported count lies: with
        // writes = 5 and frames = 4 it stores 8 values but still returns 5, and with -1 it stores
        // none.
        for (int32_t i = 0; i < 2 * std::clamp(f.writes, 0, frames); ++i) pcm[i] = int16_t(i);
        return f.writes;
    }
};

TEST(SampleStore, FilledInPlaceKeepsWhatWasWritten) {
    struct Case {
        int frames, channels, rate, writes, expected;
    };
    const Case cases[] = {
        {1, 2, 44100, 1, -1},          {4, 3, 44100, 4, -1}, {4, 2, 0, 4, -1},  // as se_sample_pcm16
        {0x7fffffff, 2, 44100, 0, -2},                                          // never allocated
        {4, 2, 44100, -1, -1},         {4, 2, 44100, 1, -1},                    // refused, or too little for a sample
        {4, 2, 44100, 5, -1},                                                   // more than asked for
    };
    // Taken before the failing calls, so memory kept by a refused fill would show up as a
    // difference.
    const int64_t bytesBefore = se_mem_bytes();
    for (const Case &c : cases) {
        Fill f{c.writes};
        EXPECT_EQ(se_sample_fill(c.frames, c.channels, c.rate, &Fill::write, &f), c.expected)
            << c.frames << " frames, " << c.channels << " channels, writes " << c.writes;
    }
    EXPECT_EQ(se_sample_fill(4, 2, 44100, nullptr, nullptr), -1);
    EXPECT_EQ(se_mem_bytes(), bytesBefore);

    // One source fills the whole request and the other stops a frame early, which is accepted and
    // shortens the sample.
    Fill whole{4}, shorter{3};
    SampleId full(se_sample_fill(4, 2, 44100, &Fill::write, &whole));
    SampleId cut(se_sample_fill(4, 2, 44100, &Fill::write, &shorter));
    ASSERT_GT(full.id, 0);
    ASSERT_GT(cut.id, 0);
    EXPECT_EQ(whole.asked, 4);
    EXPECT_EQ(frames(full.id), (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(frames(cut.id), (std::vector<int16_t>{0, 1, 2, 3, 4, 5}));
    // At 2 bytes a value, 4 stereo frames take 16 bytes and 3 take 12: the short sample is counted
    // by what it kept, not by the 4 frames requested.
    EXPECT_EQ(se_mem_bytes(), bytesBefore + 16 + 12);
}

TEST(SampleStore, FloatInputIsScaledAndSaturated) {
    const float in[] = {1.5f, -1.5f, -0.99999f, 0.5f, 0.0f, NAN};
    SampleId id(se_sample_float(in, 6, 1, 48000));
    ASSERT_GT(id.id, 0);
    // The scale is 32767 with the fraction cut off toward zero: 0.5 gives 16383.5, stored as
    // 16383, and -0.99999 gives about -32766.7, stored as -32766. Values beyond full scale clamp
    // to the 16-bit limits, and NaN becomes 0.
    const std::vector<int16_t> expected = {32767, -32768, -32766, 16383, 0, 0};
    EXPECT_EQ(frames(id.id), expected);
}

TEST(SampleStore, TableFillsUpAndReusesLowestId) {
    const int64_t bytesBefore = se_mem_bytes();
    std::vector<int16_t> pcm(4, 1);
    std::vector<int32_t> ids;
    // Creates samples until the table refuses one; -3 is the code for a full table, distinct from
    // the argument and size errors.
    for (;;) {
        int32_t id = se_sample_pcm16(pcm.data(), 2, 2, 44100);
        if (id < 0) {
            EXPECT_EQ(id, -3);
            break;
        }
        ids.push_back(id);
    }
    EXPECT_GE(ids.size(), 16000u);
    // Each sample holds 2 stereo frames of 16-bit values, hence 8 bytes.
    EXPECT_EQ(se_mem_bytes(), bytesBefore + int64_t(ids.size()) * 8);
    // Freeing one id from the middle of a full table leaves a single gap, so the next creation can
    // succeed only by taking that id.
    int32_t reused = ids[ids.size() / 2];
    EXPECT_EQ(se_sample_free(reused), 1);
    EXPECT_EQ(se_sample_free(reused), 0);  // already free
    EXPECT_EQ(se_sample_pcm16(pcm.data(), 2, 2, 44100), reused);
    // The reused id is live again, so every id in the list frees exactly once and the byte count
    // returns to its start.
    for (int32_t id : ids) EXPECT_EQ(se_sample_free(id), 1);
    EXPECT_EQ(se_mem_bytes(), bytesBefore);
    for (int32_t bad : {0, -1, 16384, 70000}) EXPECT_EQ(se_sample_free(bad), 0);
}

TEST(SampleTools, AutoloopPointsAndCrossfade) {
    SampleId shortOne(makeSine(440, 48000, 72000));  // 1.5 s
    // The -7 marks show whether a rejected call wrote to the array.
    int32_t loop[2] = {-7, -7};
    EXPECT_EQ(se_sample_autoloop(shortOne.id, loop), 0);
    EXPECT_EQ(loop[0], -7);

    std::vector<int16_t> ramp(96000);
    // The wrap at 20000 keeps the values within 16 bits, since the index itself runs to 95999.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 20000);
    SampleId id(se_sample_pcm16(ramp.data(), 96000, 1, 48000));
    ASSERT_EQ(se_sample_autoloop(id.id, loop), 1);
    // The points lie at 35% and 86% of the 96000 frames.
    EXPECT_EQ(loop[0], 33600);
    EXPECT_EQ(loop[1], 82560);
    // L = min(28800, 33599, 24480) = 24480 frames before the loop end.
    std::vector<int16_t> baked = frames(id.id);
    const int L = 24480, S = 33600, E = 82560;
    for (int j : {0, 1, L / 2, L - 1}) {
        double w = double(j) / L * M_PI / 2;
        // The frames before the loop start fade in by sine while those before the loop end fade
        // out by cosine. At j = 0 the result is ramp[58080] = 18080 unchanged; at j = 12240 both
        // weights are about 0.707, so 1360 and 10320 give 8259.
        double expected = ramp[S - L + j] * std::sin(w) + ramp[E - L + j] * std::cos(w);
        EXPECT_EQ(baked[E - L + j], static_cast<int16_t>(expected)) << j;
    }
    // The fade covers E - L up to but not including E, so the neighbours on both sides keep their
    // values.
    EXPECT_EQ(baked[E - L - 1], ramp[E - L - 1]);
    EXPECT_EQ(baked[E], ramp[E]);
    EXPECT_EQ(se_sample_autoloop(0, loop), 0);
    EXPECT_EQ(se_sample_autoloop(id.id, nullptr), 0);
}

TEST(SampleTools, CrossfadeOfLoudPassagesSaturates) {
    std::vector<int16_t> loud(1000, 30000);
    SampleId id(se_sample_pcm16(loud.data(), 1000, 1, 44100));
    // With the last argument 0 the sample is edited in place and its own id comes back.
    ASSERT_EQ(se_sample_loopxf(id.id, 100, 900, 100, 0), id.id);
    std::vector<int16_t> out = frames(id.id);
    // The fade spans frames 800 to 899, so at 850 both weights are near 0.707 and the sum is about
    // 42426, which must clamp rather than wrap to a negative value.
    EXPECT_EQ(out[850], 32767);  // sin + cos > 1 in the middle of the fade
}

TEST(SampleTools, PitchDetection) {
    SampleId a440(makeSine(440, 44100, 44100));
    // The result is a MIDI note number, 69 for 440 Hz, and the tolerance of 0.05 is 5 cents.
    EXPECT_NEAR(se_sample_pitch(a440.id), 69.0f, 0.05f);
    SampleId low(makeSine(65.406, 44100, 44100));  // C2
    EXPECT_NEAR(se_sample_pitch(low.id), 36.0f, 0.05f);

    // Silence, a sample of only 3000 frames, noise and ids without a sample all have to answer -1,
    // not a guessed note.
    std::vector<int16_t> silence(44100, 0);
    SampleId quiet(se_sample_pcm16(silence.data(), 44100, 1, 44100));
    EXPECT_EQ(se_sample_pitch(quiet.id), -1.0f);
    SampleId tooShort(makeSine(440, 44100, 3000));
    EXPECT_EQ(se_sample_pitch(tooShort.id), -1.0f);
    // The fixed seed gives the same noise on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(-20000, 20000);
    std::vector<int16_t> noise(44100);
    for (int16_t &x : noise) x = static_cast<int16_t>(dist(rng));
    SampleId white(se_sample_pcm16(noise.data(), 44100, 1, 44100));
    EXPECT_EQ(se_sample_pitch(white.id), -1.0f);
    EXPECT_EQ(se_sample_pitch(0), -1.0f);
    EXPECT_EQ(se_sample_pitch(16384), -1.0f);
}

TEST(SampleTools, ReverseKeepsChannelOrder) {
    const int16_t pcm[] = {1, 2, 3, 4, 5, 6};
    SampleId id(se_sample_pcm16(pcm, 3, 2, 22050));
    SampleId rev(se_sample_reverso(id.id));
    ASSERT_GT(rev.id, 0);
    EXPECT_NE(rev.id, id.id);
    // Whole frames swap places while left and right stay in order; reversing the raw values would
    // give 6, 5, 4, 3, 2, 1.
    EXPECT_EQ(frames(rev.id), (std::vector<int16_t>{5, 6, 3, 4, 1, 2}));
    EXPECT_EQ(se::liveSample(rev.id)->rate, 22050);
    EXPECT_EQ(se_sample_reverso(0), -1);
}

TEST(SampleTools, LoopCrossfadeLimitsAndCopy) {
    std::vector<int16_t> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i);
    SampleId id(se_sample_pcm16(ramp.data(), 2000, 1, 44100));

    // The fade length is the smallest of the requested frames, the loop start and half the loop. A
    // rejected loop returns 0 and an unknown sample -1, and the source must come through all of
    // these calls unchanged.
    EXPECT_EQ(se_sample_loopxf(id.id, 5, 1000, 100, 0), 0);     // L = 5 < 8
    EXPECT_EQ(se_sample_loopxf(id.id, 0, 1000, 100, 0), 0);     // start must be above 0
    EXPECT_EQ(se_sample_loopxf(id.id, 1000, 1000, 100, 0), 0);  // empty loop
    EXPECT_EQ(se_sample_loopxf(id.id, 1000, 500, 100, 0), 0);
    EXPECT_EQ(se_sample_loopxf(0, 10, 1000, 100, 0), -1);
    EXPECT_EQ(frames(id.id), ramp);

    // Copy: the source stays, the copy has L = min(100, 10, 495) = 10.
    SampleId copy(se_sample_loopxf(id.id, 10, 1000, 100, 1));
    ASSERT_GT(copy.id, 0);
    EXPECT_NE(copy.id, id.id);
    EXPECT_EQ(frames(id.id), ramp);
    std::vector<int16_t> out = frames(copy.id);
    // Here the weights reach their end on the last frame. Stepping by j / L, as the autoloop check
    // does, would leave about 16% of ramp[999] in it.
    EXPECT_EQ(out[999], ramp[9]);  // the last faded frame equals the one before the loop start
    EXPECT_EQ(out[989], ramp[989]);

    // A loop end beyond the sample: the fade ends at the last frame.
    ASSERT_EQ(se_sample_loopxf(id.id, 1000, 5000, 100, 0), id.id);
    // The end is cut to 2000, so the 100-frame fade covers 1900 to 1999. Frame 1900 already mixes
    // in a little of ramp[900], while 1899 is untouched.
    out = frames(id.id);
    EXPECT_EQ(out[1999], ramp[999]);
    EXPECT_EQ(out[1899], ramp[1899]);
    EXPECT_NE(out[1900], ramp[1900]);
}
