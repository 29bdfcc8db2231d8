// The event ring: pending limit, order, single drain per call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_harness.h"
#include "ring.h"

using namespace se_test;

namespace {

constexpr int kOrganLayer = 1;
constexpr int kOrganOn = 200;      // organ layer's on switch
constexpr int kUnlistedId = 9999;  // a parameter id the engine ignores

// A held organ note is heard only while the organ layer is on.
bool organHeard() { return peak(render(4096)) > 1e-3; }

}  // namespace

TEST(Ring, HoldsAtMost8191PendingEvents) {
    freshEngine();
    // 9000 events are 809 more than fit; the surplus is dropped and does not push out older ones.
    for (int i = 0; i < 9000; ++i) se_panic(0);
    EXPECT_EQ(se::ringPending(), 8191u);
    float buf[64];
    // One call empties the ring however few frames it renders: 32 frames here, 8191 events.
    se_render(buf, 32);
    EXPECT_EQ(se::ringPending(), 0u);
}

TEST(Ring, The8191stPendingEventIsAppliedAndThe8192ndIsLost) {
    struct Case {
        int fillers;
        bool heard;
    };
    // With 8189 fillers the switch is event 8190 and the note 8191, so both arrive. One filler
    // more makes the switch the 8191st and the note the 8192nd: the layer is on but has nothing to
    // play.
    for (const Case &c : {Case{8189, true}, Case{8190, false}}) {
        freshEngine();
        for (int i = 0; i < c.fillers; ++i) se_param(kUnlistedId, 0.0f);
        se_param(kOrganOn, 1.0f);
        se_note_on(kOrganLayer, 60, 100);  // the 8191st or the 8192nd event
        EXPECT_EQ(organHeard(), c.heard) << c.fillers << " events ahead";
    }
}

TEST(Ring, EventsApplyInTheOrderSent) {
    for (bool onLast : {true, false}) {
        freshEngine();
        se_note_on(kOrganLayer, 60, 100);
        se_param(kOrganOn, onLast ? 0.0f : 1.0f);
        se_param(kOrganOn, onLast ? 1.0f : 0.0f);
        EXPECT_EQ(organHeard(), onLast);
    }
}

TEST(Ring, PushReportsFullAndSequence) {
    freshEngine();
    uint64_t before = se::ringConsumed();
    uint64_t seq = 0;
    ASSERT_TRUE(se::ringPush(se::SeEvent{se::kPanic, 0, 0, 0, 0.0f, nullptr}, &seq));
    // Nothing is pending after a fresh start, so the first event's number is one past the count
    // already consumed.
    EXPECT_EQ(seq, before + 1);
    while (se::ringPush(se::SeEvent{se::kPanic, 0, 0, 0, 0.0f, nullptr})) {
    }
    EXPECT_EQ(se::ringPending(), 8191u);
    float buf[64];
    se_render(buf, 32);
    // The refused push that ended the loop takes no number: only the 8191 accepted events count.
    EXPECT_EQ(se::ringConsumed(), before + 8191);
}

TEST(Ring, EventsWaitForTheNextRenderCall) {
    freshEngine();
    se_note_on(0, 60, 100);
    se_param(0, -6.0f);
    EXPECT_EQ(se::ringPending(), 2u);
    float buf[2];
    // A single frame is enough to drain the ring, and buf holds just that one stereo frame.
    se_render(buf, 1);
    EXPECT_EQ(se::ringPending(), 0u);
}

TEST(Ring, NonFiniteValuesAreDroppedAtDrain) {
    freshEngine();
    uint64_t before = se::ringConsumed();
    se_param(0, std::numeric_limits<float>::quiet_NaN());
    se_afinacao(0, std::numeric_limits<float>::infinity());
    se_roda(7, -std::numeric_limits<float>::infinity());
    float buf[2];
    se_render(buf, 1);
    EXPECT_EQ(se::ringConsumed(), before + 3);  // taken from the ring, not applied
    // Renders on after the drain, because a bad value that had been applied would show in later
    // samples.
    std::vector<float> out = render(4800);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}
