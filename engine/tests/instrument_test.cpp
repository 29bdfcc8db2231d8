// Instrument table, part slots and the handshake that keeps an instrument
// alive while a part or a voice may still use it.
#include <gtest/gtest.h>

#include <vector>

#include "orvalis_engine.h"
#include "render_harness.h"
#include "sample_fixtures.h"
#include "sampler.h"

using namespace se_test;

namespace {

void drain() {
    float none[2];
    se_render(none, 0);
}

// Renders until part 0 has no voices (at most two seconds).
void renderUntilSilent(int part) {
    for (int i = 0; i < 200 && se::partActiveVoices(part) > 0; ++i) render(480);
}

}  // namespace

TEST(Instruments, CreationArgumentsAreChecked) {
    // The table outlives restarts: start from an empty one. The restart ends
    // every voice, so nothing an earlier test left keeps an instrument live.
    freshEngine();
    clearParts();
    SampleId sample(makeSine(440, 48000, 4800));
    SeRegion r = neutralRegion(sample.id);
    float curve[128] = {};
    EXPECT_EQ(se_tamanho_regiao(), 376);
    EXPECT_EQ(se_inst_create(&r, 0, nullptr, 0), -1);
    EXPECT_EQ(se_inst_create(&r, -3, nullptr, 0), -1);
    EXPECT_EQ(se_inst_create(nullptr, 1, nullptr, 0), -1);
    EXPECT_EQ(se_inst_create(&r, 1, nullptr, 1), -1);  // curves promised, none given
    EXPECT_EQ(se_inst_create(&r, 1, curve, -1), -1);
    std::vector<int32_t> ids;
    for (int i = 0; i < 511; ++i) {
        int32_t id = se_inst_create(&r, 1, curve, 1);
        ASSERT_EQ(id, i + 1);
        ids.push_back(id);
    }
    EXPECT_EQ(se_inst_create(&r, 1, nullptr, 0), -3);
    for (int32_t id : ids) EXPECT_EQ(se_inst_free(id), 1);
    EXPECT_EQ(se_inst_free(ids[0]), 1);  // already free
    for (int32_t bad : {0, -1, 512}) EXPECT_EQ(se_inst_free(bad), 1);
}

TEST(Instruments, RegionsHoldTheirSamples) {
    SampleId sample(makeSine(440, 48000, 4800));
    SampleId freed(makeSine(440, 48000, 4800));
    ASSERT_EQ(se_sample_free(freed.id), 1);
    std::vector<SeRegion> regions = {neutralRegion(sample.id), neutralRegion(sample.id), neutralRegion(70000),
                                     neutralRegion(freed.id), neutralRegion(sample.id)};
    int32_t inst = se_inst_create(regions.data(), 5, nullptr, 0);
    ASSERT_GT(inst, 0);
    const int64_t bytes = se_mem_bytes();
    EXPECT_EQ(se_sample_free(sample.id), 0);
    EXPECT_EQ(se_mem_bytes(), bytes);
    EXPECT_EQ(se_inst_free(inst), 1);
    EXPECT_EQ(se_sample_free(sample.id), 1);
    EXPECT_EQ(se_mem_bytes(), bytes - 4800 * 2);
}

TEST(Instruments, RegionReplacementKeepsTheSample) {
    SampleId a(makeSine(440, 48000, 4800));
    SampleId b(makeSine(440, 48000, 4800));
    std::vector<SeRegion> regions = {neutralRegion(a.id), neutralRegion(a.id)};
    int32_t inst = se_inst_create(regions.data(), 2, nullptr, 0);
    SeRegion changed = neutralRegion(b.id);
    changed.lokey = 70;
    EXPECT_EQ(se_inst_regiao(inst, 2, &changed), 0);
    EXPECT_EQ(se_inst_regiao(inst, -1, &changed), 0);
    EXPECT_EQ(se_inst_regiao(inst, 0, nullptr), 0);
    EXPECT_EQ(se_inst_regiao(999, 0, &changed), 0);
    EXPECT_EQ(se_inst_regiao(inst, 1, &changed), 1);
    EXPECT_EQ(se_sample_free(b.id), 1);  // never referenced
    b.id = 0;
    EXPECT_EQ(se_sample_free(a.id), 0);
    EXPECT_EQ(se_inst_free(inst), 1);
}

TEST(Slots, PartIndexIsClampedAndZeroEmpties) {
    freshEngine();
    SampleId sample(makeSine(440, 48000, 48000));
    int32_t inst = se_inst_create(std::vector<SeRegion>{neutralRegion(sample.id)}.data(), 1, nullptr, 0);
    struct Case {
        int slotPart, layer, part;
    };
    const Case cases[] = {{9, 4, 5}, {-1, 0, 0}, {4, 1, 4}};
    se_param(226, 1);  // organ notes go to part 4
    for (const Case &c : cases) {
        EXPECT_EQ(se_slot(c.slotPart, inst), 1);
        se_note_on(c.layer, 60, 100);
        drain();
        EXPECT_GT(se::partActiveVoices(c.part), 0) << "slot part " << c.slotPart;
        se_slot(c.slotPart, 0);
        se_panic(1);
        renderUntilSilent(c.part);
        se_note_on(c.layer, 60, 100);
        drain();
        EXPECT_EQ(se::partActiveVoices(c.part), 0) << "emptied part " << c.slotPart;
    }
    EXPECT_EQ(se_inst_free(inst), 1);
}

TEST(Slots, InstrumentIsFreedOnlyOnceItsVoicesEnd) {
    freshEngine();
    SampleId sample(makeSine(440, 48000, 48000));
    SeRegion r = neutralRegion(sample.id);
    int32_t first = slotRegions(0, {r});
    int32_t second = se_inst_create(&r, 1, nullptr, 0);
    EXPECT_EQ(se_inst_free(first), 0);  // assigned
    se_note_on(0, 60, 100);
    render(480);
    se_slot(0, second);
    EXPECT_EQ(se_inst_free(first), 0);  // its voice still sounds
    se_note_off(0, 60);
    renderUntilSilent(0);
    EXPECT_EQ(se_inst_free(first), 1);
    EXPECT_EQ(se_inst_free(second), 0);
    se_slot(0, 0);
    EXPECT_EQ(se_inst_free(second), 1);
}

TEST(Slots, FreeWaitsForTheDetachingEventToBeApplied) {
    // Without a running engine nothing drains the ring, as with a device
    // whose callback has not run yet.
    se_shutdown();
    SampleId sample(makeSine(440, 48000, 4800));
    SeRegion r = neutralRegion(sample.id);
    int32_t inst = se_inst_create(&r, 1, nullptr, 0);
    EXPECT_EQ(se_slot(1, inst), 1);
    EXPECT_EQ(se_slot(1, 0), 1);
    EXPECT_EQ(se_inst_free(inst), 0);  // the part may still hold it on the audio side
    se_init(48000, 0, 1);
    drain();
    EXPECT_EQ(se_inst_free(inst), 1);
}

TEST(Slots, FullRingChangesNothing) {
    se_shutdown();
    SampleId sample(makeSine(440, 48000, 4800));
    SeRegion r = neutralRegion(sample.id);
    int32_t inst = se_inst_create(&r, 1, nullptr, 0);
    for (int i = 0; i < 8191; ++i) se_param(2, 0);  // an id that nothing reads
    EXPECT_EQ(se_slot(0, inst), 0);
    EXPECT_EQ(se_inst_free(inst), 1);  // no part reference was taken
    se_init(48000, 0, 1);
    drain();
}

TEST(Slots, RestartLeavesNoStaleVoiceCounts) {
    freshEngine();
    SampleId sample(makeSine(440, 48000, 48000));
    int32_t inst = slotRegions(0, {neutralRegion(sample.id)});
    se_note_on(0, 60, 100);
    render(480);
    ASSERT_GT(se::partActiveVoices(0), 0);
    se_shutdown();
    se_init(48000, 0, 1);
    EXPECT_EQ(se::partActiveVoices(0), 0);
    se_slot(0, 0);
    EXPECT_EQ(se_inst_free(inst), 1);
}
