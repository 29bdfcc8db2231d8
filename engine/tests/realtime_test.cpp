// The render keeps the real-time rules under the heaviest load a stage asks
// for: it never enters the allocator and never makes a call that can block.
#include <gtest/gtest.h>

#include <vector>

#include "orvalis_engine.h"
#include "realtime_counter.h"
#include "render_harness.h"
#include "sample_fixtures.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;

// A looped stereo region with every per-block modulation running, a filter
// and controller gains, a release region and a controller-triggered noise.
std::vector<SeRegion> busyRegions(int32_t sample) {
    SeRegion r = neutralRegion(sample, 60);
    r.loopMode = 2;
    r.loopStart = 1000;
    r.loopEnd = 40000;
    r.loopTipo = 2;
    r.cutoff = 3000;
    r.resonance = 6;
    r.ccFil = 74;
    r.ccFilCents = 1200;
    r.ccVol = 7;
    r.ccVolDb = -12;
    r.xfCc = 1;
    r.xfCcOutLo = r.xfCcOutHi = 127;
    r.pitchLfoFreq = r.ampLfoFreq = r.filLfoFreq = 5;
    r.pitchLfoDepth = 20;
    r.ampLfoDepth = 2;
    r.filLfoDepth = 300;
    r.pegDepth = r.fegDepth = 600;
    r.pegDecay = r.fegDecay = 0.3f;
    r.pegSustain = r.fegSustain = 30;
    r.decay = 0.5f;
    r.sustain = 60;
    SeRegion release = neutralRegion(sample, 60);
    release.trigger = 1;
    release.noise = 1;
    release.rtDecay = 3;
    SeRegion pedalNoise = neutralRegion(sample, 60);
    pedalNoise.onCC = 64;
    pedalNoise.onCCHi = 10;
    pedalNoise.noise = 1;
    return {r, release, pedalNoise};
}

// Every layer and part sounding, every effect and piano stage on, and small
// polyphonies so notes steal.
void everythingOn() {
    const int on[] = {100, 200, 300, 330, 331, 333, 400, 605, 500, 510, 520, 530, 540, 544, 550};
    for (int id : on) se_param(id, 1);
    se_param(121, 60);   // piano resonance
    se_param(122, 2);    // lid open
    se_param(114, -20);  // piano noise
    se_param(219, 1);    // organ percussion
    se_param(223, 2);    // fast rotary
    for (int id : {120, 420, 228, 339, 604}) se_param(id, 4);
    se_param(326, 4);
}

// Parameters that move while notes play, several of them rebuilding tables
// and filters on the audio side.
void moveParameters(int step) {
    const float x = float(step % 10) / 10.0f;
    se_param(317, 200 + 4000 * x);    // synth cutoff
    se_param(310, float(step % 4));   // synth wave: wavetables rebuilt
    se_param(210 + step % 9, 8 * x);  // a drawbar: organ wavetables rebuilt
    se_param(521, 12 * x);            // amp drive: amp set up again
    se_param(542, 1 + 3 * x);         // reverb decay: reverb set up again
    se_param(551, 12 * x - 6);        // EQ low: EQ set up again
    se_param(119, 500 + 5000 * x);    // piano part cutoff
    se_param(118, float(step % 3));   // piano part filter mode
    se_param(226, float(step % 2));   // organ between tonewheels and samples
    se_param(0, -6 * x);              // master volume
    se_roda(7, x);
    se_afinacao(0, 30 * x - 15);
}

}  // namespace

TEST(RealTime, HeavyStageNeitherAllocatesNorBlocks) {
    freshEngine(kRate);
    clearParts();
    const int32_t sample = makeSine(440, kRate, kRate, 2);
    ASSERT_GT(sample, 0);
    std::vector<SeRegion> regions = busyRegions(sample);
    const int32_t inst = se_inst_create(regions.data(), static_cast<int32_t>(regions.size()), nullptr, 0);
    ASSERT_GT(inst, 0);
    for (int part = 0; part < 6; ++part) se_slot(part, inst);
    everythingOn();
    ASSERT_EQ(se_rec_start(), 1);

    std::vector<float> buf(2 * 512);
    long allocations = 0, blockingCalls = 0;
    const int blocks[] = {256, 97, 511, 32, 1, 300};
    for (int step = 0; step < 240; ++step) {
        // Notes start on every layer, the polyphony of 4 steals, and older
        // notes end; the pedal and controllers move.
        const int note = 36 + (step * 7) % 60;
        for (int layer = 0; layer < 5; ++layer) se_note_on(layer, note, 40 + step % 88);
        for (int layer = 0; layer < 5; ++layer) se_note_off(layer, 36 + ((step - 3) * 7) % 60);
        se_pedal_nivel(0, step % 16 < 8 ? 0.5f : 0.0f);
        se_pedal(3, step % 12 < 6);
        se_cc(0, 64, step % 2 ? 0 : 127, step % 2 ? 127 : 0);
        for (int cc : {1, 7, 74}) se_cc(3, cc, (step * 13) % 128, 0);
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
    clearParts();
    se_panic(1);
    render(4800);
    clearParts();
    EXPECT_EQ(se_sample_free(sample), 1);
}
