// Engine life in external-render mode and the block renderer's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "orvalis_engine.h"
#include "realtime_counter.h"
#include "render_harness.h"

using namespace se_test;

TEST(Lifecycle, ExternalModeStartsWithoutDevice) {
    // Tests share one process, and se_init on a running engine only returns the running rate, so
    // the engine has to be off before the rate of 44100 means anything.
    se_shutdown();
    EXPECT_EQ(se_estado(), SE_STATE_OFF);
    EXPECT_EQ(se_init(44100, 0, 1), 44100);
    EXPECT_EQ(se_estado(), SE_STATE_RUNNING);
    float info[SE_INFO_SIZE] = {};
    se_info(info);
    EXPECT_EQ(info[SE_INFO_RATE], 44100.0f);
    // External mode has no device, so the period fields and the open flag stay at zero while the
    // rate is already valid.
    EXPECT_EQ(info[SE_INFO_PERIOD_FRAMES], 0.0f);
    EXPECT_EQ(info[SE_INFO_PERIODS], 0.0f);
    EXPECT_EQ(info[SE_INFO_PERIOD_MS], 0.0f);
    EXPECT_EQ(info[SE_INFO_OPEN], 0.0f);
    EXPECT_EQ(info[SE_INFO_REGION_SIZE], 376.0f);
    // A second init keeps the running rate and changes nothing.
    EXPECT_EQ(se_init(96000, 128, 1), 44100);
    se_shutdown();
    EXPECT_EQ(se_estado(), SE_STATE_OFF);
}

TEST(Lifecycle, ExternalModeRateLimits) {
    struct Case {
        int rate;
        int expected;
    };
    // Rate 0 selects 48000. The limits 8000 and 192000 are themselves accepted, and one step
    // outside either gives -1 and leaves the engine off.
    const Case cases[] = {{0, 48000}, {8000, 8000}, {192000, 192000}, {7999, -1}, {192001, -1}, {-5, -1}};
    for (const Case &c : cases) {
        // Without this, the engine left running by one case would answer the next with its old
        // rate.
        se_shutdown();
        EXPECT_EQ(se_init(c.rate, 0, 1), c.expected) << "rate " << c.rate;
        EXPECT_EQ(se_estado(), c.expected > 0 ? SE_STATE_RUNNING : SE_STATE_OFF) << "rate " << c.rate;
    }
    se_shutdown();
}

TEST(Lifecycle, QueriesIgnoreNullAndShortBuffers) {
    freshEngine();
    se_info(nullptr);
    se_android_info(nullptr);
    se_meters(nullptr);
    EXPECT_EQ(se_rota(nullptr, 100), 0);
    char buf[4] = {'x', 'x', 'x', 'x'};
    // A capacity of 1 leaves the buffer untouched, while a capacity of 4 stores an empty string,
    // so buf[0] turns from 'x' to 0. Both return 0.
    EXPECT_EQ(se_rota(buf, 1), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(se_rota(buf, 4), 0);  // no device in external mode
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(se_retomar(), 0);
    EXPECT_EQ(se_tamanho_regiao(), 376);
}

TEST(Lifecycle, AndroidInfoReportsFlag) {
    float out[11];
    se_android_modo(0);
    se_android_info(out);
    EXPECT_EQ(out[8], -1.0f);
    EXPECT_EQ(out[9], 0.0f);
    // The flag is reported as 0 or 1, not as the number passed in: 7 reads back as 1.
    se_android_modo(7);
    se_android_info(out);
    EXPECT_EQ(out[9], 1.0f);
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 10}) EXPECT_EQ(out[i], 0.0f);
}

TEST(Render, NothingRendersWhenNotInitialised) {
    se_shutdown();
    // The fill value shows that an engine that is off leaves the caller's buffer alone; clearing
    // it to silence would fail too.
    std::vector<float> buf(64, 7.0f);
    se_render(buf.data(), 32);
    for (float v : buf) EXPECT_EQ(v, 7.0f);
    se_render(nullptr, 32);
}

TEST(Render, SilenceWithNoSources) {
    freshEngine();
    std::vector<float> out = render(48000);
    EXPECT_EQ(peak(out), 0.0);
}

TEST(Render, OddFrameCountsFillEveryFrame) {
    freshEngine();
    // The counts sit around the 32-frame sub-block: shorter than one, exactly one, one frame over,
    // and 513 = 16 * 32 + 1.
    for (int frames : {1, 31, 32, 33, 513}) {
        std::vector<float> buf(2 * frames, 9.0f);
        se_render(buf.data(), frames);
        // A sample still at 9 was never written.
        for (float v : buf) ASSERT_TRUE(std::isfinite(v) && v != 9.0f) << frames;
    }
    std::vector<float> none(4, 5.0f);
    se_render(none.data(), 0);
    se_render(none.data(), -3);
    EXPECT_EQ(none[0], 5.0f);
}

TEST(Render, SubBlockSplittingDoesNotChangeTheOutput) {
    // Each call builds the same engine state, so the block size is the only difference. 4096
    // divides evenly by 512 and by 32, which gives sixteen sub-blocks per call against one.
    auto play = [](int block) {
        freshEngine();
        se_param(100, 1);  // piano on
        se_param(300, 1);  // synth on
        se_param(200, 1);  // organ on
        se_param(225, 0);  // no key click: it draws from the random state that runs on across engines
        se_note_on(0, 60, 100);
        se_note_on(1, 64, 100);
        se_note_on(2, 67, 100);
        return render(4096, block);
    };
    std::vector<float> whole = play(512);
    std::vector<float> split = play(32);
    // memcmp reads the same number of bytes from both buffers, so their sizes have to match first.
    ASSERT_EQ(whole.size(), split.size());
    EXPECT_EQ(std::memcmp(whole.data(), split.data(), whole.size() * sizeof(float)), 0);
}

TEST(Render, EventsSentBetweenCallsApplyFromTheNextCallsFirstSubBlock) {
    freshEngine();
    se_param(200, 1);  // organ layer on
    EXPECT_EQ(peak(render(256)), 0.0);
    se_note_on(1, 60, 100);
    std::vector<float> next = render(256);
    // The range counts interleaved samples, so 2 * 32 covers the first 32 frames.
    EXPECT_GT(peak(next, 0, 2 * 32), 0.0);
}

TEST(Render, RenderPathDoesNotAllocate) {
    freshEngine();
    se_param(100, 1);
    se_note_on(0, 60, 100);
    se_note_on(1, 60, 100);
    se_note_on(2, 60, 100);
    std::vector<float> buf(2 * 512);
    // Counting starts here, after the buffer's own allocation. The notes are sent but not yet
    // applied, so the first counted call also covers starting their voices.
    RealTimeScope scope;
    for (int i = 0; i < 50; ++i) se_render(buf.data(), 512);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.blockingCalls(), 0);
}

TEST(Interface, RegionRecordOffsets) {
    struct Case {
        size_t offset;
        size_t expected;
    };
    // Inserting, removing or resizing a field shifts those behind it and shows up here. The last
    // field starts at 372, which leaves four bytes up to the total size of 376.
    const Case cases[] = {
        {offsetof(SeRegion, lokey), 4},         {offsetof(SeRegion, keytrack), 24},
        {offsetof(SeRegion, offset), 48},       {offsetof(SeRegion, delay), 68},
        {offsetof(SeRegion, velcurve), 96},     {offsetof(SeRegion, rtDecay), 104},
        {offsetof(SeRegion, group), 124},       {offsetof(SeRegion, cutoff), 132},
        {offsetof(SeRegion, onCC), 148},        {offsetof(SeRegion, ampKeytrack), 172},
        {offsetof(SeRegion, xfInLoKey), 176},   {offsetof(SeRegion, loopTipo), 216},
        {offsetof(SeRegion, condCc), 220},      {offsetof(SeRegion, ccVol), 236},
        {offsetof(SeRegion, ccAmpIni), 256},    {offsetof(SeRegion, pitchLfoFreq), 260},
        {offsetof(SeRegion, pegDepth), 296},    {offsetof(SeRegion, fegRelease), 332},
        {offsetof(SeRegion, filKeytrack), 336}, {offsetof(SeRegion, ccFilIni), 352},
        {offsetof(SeRegion, xfCc), 356},        {offsetof(SeRegion, xfCcOutHi), 372},
    };
    for (const Case &c : cases) EXPECT_EQ(c.offset, c.expected);
    EXPECT_EQ(sizeof(SeRegion), 376u);
}
