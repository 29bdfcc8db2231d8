// The real output path: the engine plays into a private PulseAudio server with
// a null sink that the test starts, loses it when the server dies and gets it
// back with se_retomar. Skipped when no server can be started here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "meters.h"
#include "orvalis_engine.h"
#include "pulse_server.h"
#include "ring.h"

namespace {

using namespace std::chrono_literals;
using apoio::PulseServer;
using apoio::waitFor;

// True once a callback has drained an event queued now.
bool callbackRuns() {
    se_panic(0);
    return waitFor([] { return se::ringPending() == 0; }, 5s);
}

std::vector<float> info() {
    std::vector<float> out(8, -1.0f);
    se_info(out.data());
    return out;
}

TEST(Device, PlaysIntoPulseAudioAndComesBackAfterTheServerDies) {
    PulseServer server;
    if (!server.start()) GTEST_SKIP() << "no PulseAudio server could be started here\n" << server.log();
    setenv("PULSE_SERVER", server.address().c_str(), 1);
    se_shutdown();

    ASSERT_EQ(se_init(0, 0, 0), 48000);
    EXPECT_EQ(se_estado(), 1);
    std::vector<float> granted = info();
    EXPECT_EQ(granted[0], 48000.0f);
    EXPECT_EQ(granted[1], 256.0f);
    EXPECT_GE(granted[2], 1.0f);
    EXPECT_NEAR(granted[3], 256.0f * 1000.0f / 48000.0f, 1e-3);
    EXPECT_EQ(granted[4], 1.0f);
    EXPECT_EQ(granted[5], 376.0f);
    char name[256];
    const int length = se_rota(name, sizeof name);
    EXPECT_GT(length, 0);
    EXPECT_EQ(length, static_cast<int>(std::strlen(name)));
    EXPECT_TRUE(callbackRuns());
    // Only the device renders now.
    std::vector<float> untouched(64, 7.0f);
    se_render(untouched.data(), 32);
    EXPECT_EQ(untouched, std::vector<float>(64, 7.0f));
    // A second start changes nothing.
    EXPECT_EQ(se_init(44100, 128, 0), 48000);
    EXPECT_EQ(info()[1], 256.0f);

    server.stop();
    ASSERT_TRUE(waitFor([] { return se_estado() == 2; }, 5s)) << "a lost server must show as stopped";
    EXPECT_EQ(info()[4], 1.0f);
    // With the server still gone the output stays stopped, unless another
    // backend of this machine has an output to offer.
    if (se_retomar() == 0) {
        EXPECT_EQ(se_estado(), 2);
    }

    ASSERT_TRUE(server.start()) << server.log();
    const int32_t lateBefore = se::gTiming.lateCallbacks.load();
    EXPECT_EQ(se_retomar(), 1);
    EXPECT_EQ(se_estado(), 1);
    EXPECT_TRUE(callbackRuns());
    EXPECT_EQ(info()[0], 48000.0f);
    // The first callback after the restart is measured against the last one
    // before the loss, seconds ago.
    EXPECT_GT(se::gTiming.lateCallbacks.load(), lateBefore);
    EXPECT_EQ(se_retomar(), 1);  // already running

    se_shutdown();
    EXPECT_EQ(se_estado(), 0);
    EXPECT_EQ(info()[4], 0.0f);
    EXPECT_EQ(se_retomar(), 0);
}

}  // namespace
