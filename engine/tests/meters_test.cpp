// se_meters, se_scope and the recorder ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bus_harness.h"
#include "effects.h"
#include "meters.h"
#include "render_harness.h"
#include "sample_fixtures.h"

using namespace se_test;

namespace {

// Every recorder test starts the ring at 48 kHz: it is created once per
// process and keeps the capacity of its first start.
constexpr int kCapacity = 6 * 48000;

// Reading has side effects: it resets the peaks and uses up one read of the clip hold, so the
// number of calls matters in these tests. The -7 fill exposes slots that se_meters does not write.
std::vector<float> readMeters() {
    std::vector<float> m(SE_METERS, -7.0f);
    se_meters(m.data());
    return m;
}

// Frame k holds (k, -k) relative to `base`.
std::vector<float> ramp(int64_t base, int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Floats hold whole numbers exactly up to 2^24, far above the values used here, so frames
        // can be compared with ==. The negated right channel reveals swapped channels.
        out[2 * i] = static_cast<float>(base + i);
        out[2 * i + 1] = -static_cast<float>(base + i);
    }
    return out;
}

void tapRamp(int64_t &next, int frames) {
    std::vector<float> r = ramp(next, frames);
    se::recorderTap(r.data(), frames);
    // The ramp moves on even when the recorder is full or stopped, so dropped frames appear to the
    // reader as a gap in the numbers.
    next += frames;
}

// Reads everything pending; checks it continues the ramp at `expected`.
void drainExpecting(int64_t &expected, int chunk) {
    // A failed ASSERT leaves only this helper, with expected stopped at the bad frame; the calling
    // test carries on.
    std::vector<float> buf(2 * static_cast<size_t>(chunk));
    for (int n; (n = se_rec_read(buf.data(), chunk)) > 0;) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(buf[2 * i], static_cast<float>(expected)) << "frame " << expected;
            ASSERT_EQ(buf[2 * i + 1], -static_cast<float>(expected));
            ++expected;
        }
    }
}

}  // namespace

TEST(Meters, PeaksAreReadAndReset) {
    freshEngine();
    setParams({{0, 0}});
    std::vector<float> settle(2 * 24000);
    runStage(se::effectsPost, settle);
    // Discards the peaks collected while settling.
    readMeters();
    std::vector<float> bus = stereoConstant(0.25f, -0.5f, 64);
    runStage(se::effectsPost, bus);
    std::vector<float> m = readMeters();
    EXPECT_NEAR(m[SE_METER_PEAK_L], 0.25f, 2e-5);
    EXPECT_NEAR(m[SE_METER_PEAK_R], 0.5f, 2e-5);
    EXPECT_EQ(m[SE_METERS - 1], -7.0f);  // left as it was
    std::vector<float> again = readMeters();
    EXPECT_EQ(again[SE_METER_PEAK_L], 0.0f);
    EXPECT_EQ(again[SE_METER_PEAK_R], 0.0f);
    EXPECT_EQ(again[SE_METER_LOAD_MAX], 0.0f);
    // The remaining meters must survive a read unchanged. Clip is skipped because its hold is
    // counted in reads.
    for (int i = SE_METER_COMP_DB; i < SE_METER_LOAD_MAX; ++i) {
        if (i == SE_METER_CLIP) continue;
        EXPECT_EQ(again[i], m[i]) << i;
    }
}

TEST(Meters, ClipHoldsForTwelveReads) {
    freshEngine();
    setParams({{520, 1}, {521, 0}});
    std::vector<float> settle(2 * 4800);
    runStage(se::effectsPre, settle);
    // Only the left channel goes over 0.9, so one channel is enough to raise the flag.
    std::vector<float> hot = stereoConstant(0.95f, 0.0f, 32);
    runStage(se::effectsPre, hot);
    // The hold runs in reads, not in time: with no audio in between, reads 1 to 12 give 1 and the
    // 13th gives 0.
    for (int read = 0; read < 12; ++read) EXPECT_EQ(readMeters()[SE_METER_CLIP], 1.0f) << read;
    EXPECT_EQ(readMeters()[SE_METER_CLIP], 0.0f);
    // A driven input at 0.9 or below does not clip.
    std::vector<float> warm = stereoConstant(0.9f, -0.9f, 32);
    runStage(se::effectsPre, warm);
    EXPECT_EQ(readMeters()[SE_METER_CLIP], 0.0f);
}

TEST(Meters, VoiceCountsPerLayer) {
    freshEngine();
    render(256);
    std::vector<float> idle = readMeters();
    // This relies on the layer counters being consecutive, with SE_LAYER_SAMPLE as the last.
    for (int i = SE_METER_VOICES; i <= SE_METER_VOICES + SE_LAYER_SAMPLE; ++i) EXPECT_EQ(idle[i], 0.0f) << i;
    EXPECT_EQ(idle[SE_METER_VOICES_SYNTH_A], 0.0f);
    EXPECT_EQ(idle[SE_METER_VOICES_SYNTH_B], 0.0f);

    SampleId sine(makeSine(440, 48000, 48000));
    // Piano notes need an instrument in part 0 to start voices. One region covering both keys
    // gives two voices for two notes.
    ASSERT_GT(slotRegions(0, {neutralRegion(sine.id, 69)}), 0);
    se_note_on(0, 60, 100);
    se_note_on(0, 64, 100);
    // Each layer gets a different number of notes, 2, 3 and 1, so counts stored under the wrong
    // layer would show.
    for (int note : {48, 52, 55}) se_note_on(1, note, 100);
    se_note_on(2, 60, 100);
    render(256);
    std::vector<float> m = readMeters();
    EXPECT_EQ(m[SE_METER_VOICES + SE_LAYER_PIANO], 2.0f);  // piano
    EXPECT_EQ(m[SE_METER_VOICES + SE_LAYER_ORGAN], 3.0f);  // organ
    EXPECT_EQ(m[SE_METER_VOICES + SE_LAYER_SYNTH], 1.0f);  // synth oscillators
    for (int i : {SE_METER_VOICES + SE_LAYER_SAMPLE, SE_METER_VOICES_SYNTH_A, SE_METER_VOICES_SYNTH_B})
        EXPECT_EQ(m[i], 0.0f) << i;
    se_panic(1);
    // Events are applied by rendering, so the panic needs this call before the parts are cleared.
    render(256);
    clearParts();
}

TEST(Meters, PeaksMatchTheRenderedOutput) {
    freshEngine();
    se_param(200, 1);
    se_note_on(1, 60, 100);
    std::vector<float> out = render(4800);
    std::vector<float> m = readMeters();
    // Two silent signals would also match, so the test first makes sure there is something to
    // measure.
    EXPECT_GT(peak(channel(out, 0)), 0.05);
    EXPECT_NEAR(m[SE_METER_PEAK_L], peak(channel(out, 0)), 1e-5);
    EXPECT_NEAR(m[SE_METER_PEAK_R], peak(channel(out, 1)), 1e-5);
}

TEST(Meters, NullPointersAreIgnored) {
    freshEngine();
    se_meters(nullptr);
    EXPECT_EQ(se_scope(nullptr, 256), 0);
    EXPECT_EQ(se_rec_read(nullptr, 100), 0);
}

TEST(Scope, CountsAreLimitedToTheRing) {
    freshEngine();
    std::vector<float> out(1000, 3.0f);
    // A request beyond the ring is cut to 512, and the buffer behind that stays as it was.
    EXPECT_EQ(se_scope(out.data(), 1000), 512);
    EXPECT_EQ(peak(out, 0, 512), 0.0);  // silence before any synth note
    EXPECT_EQ(out[512], 3.0f);
    EXPECT_EQ(se_scope(out.data(), 0), 0);
    // A negative count is handed back unchanged, unlike a null pointer, which gives 0.
    EXPECT_EQ(se_scope(out.data(), -4), -4);
    se_note_on(2, 60, 100);
    render(2048);
    EXPECT_EQ(se_scope(out.data(), 256), 256);
    EXPECT_GT(peak(out, 0, 256), 0.01);
}

TEST(Recorder, ReturnsEveryFrameInOrderAcrossWrapAround) {
    // The second start position lies just below 2^32 frames (a day of
    // capture): the counters go past it without breaking the order.
    for (uint64_t start : {uint64_t{0}, (uint64_t{1} << 32) - 1000}) {
        freshEngine(48000);
        ASSERT_EQ(se_rec_start(), 1);
        se::recorderSetPositionForTest(start);
        int64_t next = 0, expected = 0;
        // The ring holds 288000 frames and the loop writes 384000, so the write position wraps
        // once.
        while (next < kCapacity + kCapacity / 3) {
            tapRamp(next, 1000);
            // Each 1000 frames are read as 700 and then 300, so reads and writes meet the ring's
            // end at different places. With the second start, the first 1000 frames end exactly at
            // 2^32 and the next ones pass it.
            drainExpecting(expected, 700);
        }
        EXPECT_EQ(expected, next) << start;
        se_rec_stop();
    }
}

TEST(Recorder, SlowReaderKeepsTheFirstSixSeconds) {
    freshEngine(48000);
    ASSERT_EQ(se_rec_start(), 1);
    // Seven seconds go in without a read. A full ring refuses new frames instead of overwriting
    // old ones, so frames 0 to 287999 remain and the last second is lost.
    int64_t next = 0, expected = 0;
    while (next < 7 * 48000) tapRamp(next, 4800);
    std::vector<float> buf(2 * 48000);
    int64_t got = 0;
    for (int n; (n = se_rec_read(buf.data(), 48000)) > 0;) {
        ASSERT_EQ(buf[0], static_cast<float>(got));
        got += n;
    }
    EXPECT_EQ(got, kCapacity);
    // Capture resumes once there is room again: a gap, then new frames.
    next = 1000000;
    // The jump to 1000000 tells the new frames apart from any left over from the first seven
    // seconds.
    expected = next;
    tapRamp(next, 100);
    drainExpecting(expected, 48000);
    EXPECT_EQ(expected, next);
    se_rec_stop();
}

TEST(Recorder, StartDropsUnreadFramesAndStopKeepsThem) {
    freshEngine(48000);
    ASSERT_EQ(se_rec_start(), 1);
    int64_t next = 0;
    tapRamp(next, 500);
    // Starting again discards the 500 unread frames, so the first frame read later carries the
    // value 500.
    ASSERT_EQ(se_rec_start(), 1);
    tapRamp(next, 300);
    se_rec_stop();
    tapRamp(next, 200);  // not captured
    std::vector<float> buf(2 * 1000);
    // The read asks for 1000 but returns the 300 frames captured between the second start and the
    // stop.
    ASSERT_EQ(se_rec_read(buf.data(), 1000), 300);
    EXPECT_EQ(buf[0], 500.0f);
    EXPECT_EQ(se_rec_read(buf.data(), 1000), 0);
}

TEST(Recorder, CapturesExactlyTheRenderedOutput) {
    freshEngine(48000);
    se_param(200, 1);
    se_note_on(1, 60, 100);
    ASSERT_EQ(se_rec_start(), 1);
    std::vector<float> rendered = render(5760, 256);  // 120 ms
    std::vector<float> captured(2 * 48000);
    ASSERT_EQ(se_rec_read(captured.data(), 48000), 5760);
    // Vector comparison includes the size, so the spare room behind the 5760 frames has to go
    // first.
    captured.resize(rendered.size());
    EXPECT_GT(peak(rendered), 0.05);
    // Exact equality means the recorder takes the signal after the last processing step.
    EXPECT_EQ(captured, rendered);
    se_rec_stop();
}
