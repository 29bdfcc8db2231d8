// The render keeps the real-time rules under the heaviest load a stage asks
// for: it never enters the allocator and never makes a call that can block.
#include <gtest/gtest.h>

#include <vector>

#include "busy_stage.h"
#include "orvalis_engine.h"
#include "realtime_counter.h"
#include "render_harness.h"

using namespace se_test;

namespace {

// Parameters that move while notes play, several of them rebuilding tables
// and filters on the audio side.
void moveParameters(int step) {
    const float x = float(step % 10) / 10.0f;
    se_param(SE_PARAM_SYNTH_CUTOFF, 200 + 4000 * x);
    se_param(SE_PARAM_SYNTH_WAVE, float(step % 4));             // wavetables rebuilt
    se_param(SE_PARAM_ORGAN_DB0 + step % 9, 8 * x);             // organ wavetables rebuilt
    se_param(SE_PARAM_AMP_DRIVE, 12 * x);                       // amp set up again
    se_param(SE_PARAM_REV_DECAY, 1 + 3 * x);                    // reverb set up again
    se_param(SE_PARAM_EQ_LOW, 12 * x - 6);                      // EQ set up again
    se_param(SE_PARAM_PIANO + SE_PART_CUTOFF, 500 + 5000 * x);  // part filter designed again
    se_param(SE_PARAM_PIANO + SE_PART_FILTER, float(step % 3));
    se_param(SE_PARAM_ORGAN_SMP, float(step % 2));  // tonewheels or samples
    se_param(SE_PARAM_MASTER_VOLUME, -6 * x);
    se_roda(7, x);
    se_afinacao(SE_LAYER_PIANO, 30 * x - 15);
}

}  // namespace

TEST(RealTime, HeavyStageNeitherAllocatesNorBlocks) {
    BusyStage stage;
    ASSERT_GT(stage.instrument, 0);
    ASSERT_EQ(se_rec_start(), 1);

    std::vector<float> buf(2 * 512);
    long allocations = 0, blockingCalls = 0;
    const int blocks[] = {256, 97, 511, 32, 1, 300};
    for (int step = 0; step < 240; ++step) {
        // Notes start on every layer, the polyphony of 4 steals, and older
        // notes end; the pedal and controllers move.
        stage.play(36 + (step * 7) % 60, 40 + step % 88);
        for (int layer = SE_LAYER_PIANO; layer <= SE_LAYER_PAD; ++layer) se_note_off(layer, 36 + ((step - 3) * 7) % 60);
        se_pedal_nivel(SE_LAYER_PIANO, step % 16 < 8 ? 0.5f : 0.0f);
        se_pedal(SE_LAYER_SAMPLE, step % 12 < 6);
        se_cc(SE_LAYER_PIANO, 64, step % 2 ? 0 : 127, step % 2 ? 127 : 0);
        for (int cc : {1, 7, 74}) se_cc(SE_LAYER_SAMPLE, cc, (step * 13) % 128, 0);
        moveParameters(step);
        if (step % 50 == 49) se_panic(step % 100 == 99);
        RealTimeScope scope;
        se_render(buf.data(), blocks[step % std::size(blocks)]);
        allocations += scope.allocations();
        blockingCalls += scope.blockingCalls();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(blockingCalls, 0);
    EXPECT_GT(peak(buf), 0.0);
    se_rec_stop();
}
