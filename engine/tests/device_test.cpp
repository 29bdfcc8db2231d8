// The real output path: the engine plays into a private PulseAudio server with
// a null sink that the test starts, loses it when the server dies and gets it
// back with se_retomar; its audio thread runs real-time where the system
// grants it and plays on at normal priority where it refuses. Skipped when no
// server can be started here.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device.h"
#include "falta_pacote.h"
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
    std::vector<float> out(SE_INFO_SIZE, -1.0f);
    se_info(out.data());
    return out;
}

// The scheduling the audio thread sees from inside a callback.
std::atomic<int> gCallbackPolicy{-1};
std::atomic<int> gCallbackPriority{-1};

void probeScheduling() {
    sched_param param{};
    sched_getparam(0, &param);
    gCallbackPriority.store(param.sched_priority);
    gCallbackPolicy.store(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK);
}

// Starts the engine on the server and waits for a callback that ran after
// se_init returned, so it saw whatever scheduling the start obtained.
bool startAndProbe(const std::string &address) {
    setenv("PULSE_SERVER", address.c_str(), 1);
    se_shutdown();
    if (se_init(0, 0, 0) != 48000) return false;
    gCallbackPolicy.store(-1);
    se::deviceSetCallbackProbeForTest(&probeScheduling);
    const bool probed = waitFor([] { return gCallbackPolicy.load() >= 0; }, 5s);
    se::deviceSetCallbackProbeForTest(nullptr);
    return probed;
}

// An organ chord reaches the output meters.
bool plays() {
    se_param(SE_PARAM_ORGAN, 1);  // the organ layer on
    for (int note : {48, 55, 60}) se_note_on(SE_LAYER_ORGAN, note, 100);
    const bool heard = waitFor(
        [] {
            std::vector<float> meters(SE_METERS, 0.0f);
            se_meters(meters.data());
            return meters[SE_METER_PEAK_L] > 0.01f;
        },
        5s);
    se_panic(1);
    return heard;
}

long lockedKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmLck:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The scheduling policies of this process's threads that carry `name`.
std::vector<int> policiesOfThreads(const std::string &name) {
    std::vector<int> policies;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) policies.push_back(sched_getscheduler(std::stoi(task.path().filename())));
    }
    return policies;
}

bool mayScheduleRealtime() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_SYS_NICE));
}

// This process loses every way to real-time: the capability, the limit and
// the bus that RealtimeKit would answer on.
bool refuseRealtime() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned nice = 1u << CAP_SYS_NICE;
    data[0].effective &= ~nice;
    data[0].permitted &= ~nice;
    data[0].inheritable &= ~nice;
    const rlimit none{0, 0};
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvalis-no-bus", 1);
    return syscall(SYS_capset, &header, data) == 0 && setrlimit(RLIMIT_RTPRIO, &none) == 0;
}

TEST(Device, PlaysIntoPulseAudioAndComesBackAfterTheServerDies) {
    PulseServer server;
    if (!server.start()) FALTA_PACOTE() << "no PulseAudio server could be started here\n" << server.log();
    setenv("PULSE_SERVER", server.address().c_str(), 1);
    se_shutdown();

    ASSERT_EQ(se_init(0, 0, 0), 48000);
    EXPECT_EQ(se_estado(), SE_STATE_RUNNING);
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
    EXPECT_EQ(info()[SE_INFO_PERIOD_FRAMES], 256.0f);

    server.stop();
    ASSERT_TRUE(waitFor([] { return se_estado() == SE_STATE_STOPPED; }, 5s)) << "a lost server must show as stopped";
    EXPECT_EQ(info()[SE_INFO_OPEN], 1.0f);
    // With the server still gone the output stays stopped, unless another
    // backend of this machine has an output to offer.
    if (se_retomar() == 0) {
        EXPECT_EQ(se_estado(), SE_STATE_STOPPED);
    }

    ASSERT_TRUE(server.start()) << server.log();
    const int32_t lateBefore = se::gTiming.lateCallbacks.load();
    EXPECT_EQ(se_retomar(), 1);
    EXPECT_EQ(se_estado(), SE_STATE_RUNNING);
    EXPECT_TRUE(callbackRuns());
    EXPECT_EQ(info()[SE_INFO_RATE], 48000.0f);
    // The first callback after the restart is measured against the last one
    // before the loss, seconds ago.
    EXPECT_GT(se::gTiming.lateCallbacks.load(), lateBefore);
    EXPECT_EQ(se_retomar(), 1);  // already running

    se_shutdown();
    EXPECT_EQ(se_estado(), SE_STATE_OFF);
    EXPECT_EQ(info()[SE_INFO_OPEN], 0.0f);
    EXPECT_EQ(se_retomar(), 0);
}

}  // namespace

namespace {

// Sanitizers make mlock a no-op, so the locked size shows only without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMlockCounts = false;
#else
constexpr bool kMlockCounts = true;
#endif

TEST(Device, AudioThreadRunsRealtimeWhereGrantedAndLocksTheEngineState) {
    PulseServer server;
    if (!server.start()) FALTA_PACOTE() << "no PulseAudio server could be started here\n" << server.log();
    ASSERT_TRUE(startAndProbe(server.address()));
    const std::vector<float> granted = info();
    if (granted[6] == 0.0f && !mayScheduleRealtime()) {
        se_shutdown();
        GTEST_SKIP() << "this process may not schedule real-time";
    }
    EXPECT_TRUE(gCallbackPolicy.load() == SCHED_RR || gCallbackPolicy.load() == SCHED_FIFO) << gCallbackPolicy.load();
    EXPECT_GT(gCallbackPriority.load(), 0);
    EXPECT_EQ(granted[6], float(gCallbackPriority.load()));
    EXPECT_EQ(granted[7], 1.0f);  // the system granted it to the audio library
    // PulseAudio's mainloop thread carries every period: it runs real-time too.
    const std::vector<int> helpers = policiesOfThreads("threaded-ml");
    EXPECT_FALSE(helpers.empty());
    for (int policy : helpers) EXPECT_EQ(policy & ~SCHED_RESET_ON_FORK, SCHED_RR);
    // The voice pools alone are hundreds of kilobytes.
    if (kMlockCounts) {
        EXPECT_GT(lockedKiB(), 256);
    }
    EXPECT_TRUE(plays());
    se_shutdown();
    EXPECT_EQ(info()[SE_INFO_PRIORITY], 0.0f);
}

constexpr const char *kRefusedChild = "ORVALIS_TESTE_SEM_TEMPO_REAL";

// The capability does not come back once dropped, so the refused case runs in
// a child process: this test binary again, with only the next test.
TEST(Device, PlaysOnAtNormalPriorityWhenRealtimeIsRefused) {
    PulseServer server;
    if (!server.start()) FALTA_PACOTE() << "no PulseAudio server could be started here\n" << server.log();
    const std::string command = std::string(kRefusedChild) + "=" + server.address() + " /proc/" +
                                std::to_string(getpid()) + "/exe --gtest_filter=Device.RefusedRealtimeChild 2>&1";
    FILE *child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, child)) output += buf;
    EXPECT_EQ(pclose(child), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(Device, RefusedRealtimeChild) {
    const char *address = std::getenv(kRefusedChild);
    if (!address) GTEST_SKIP() << "runs as the child of PlaysOnAtNormalPriorityWhenRealtimeIsRefused";
    ASSERT_TRUE(refuseRealtime());
    ASSERT_TRUE(startAndProbe(address));
    const std::vector<float> refused = info();
    EXPECT_EQ(gCallbackPolicy.load(), SCHED_OTHER);
    EXPECT_EQ(refused[6], 0.0f);
    EXPECT_EQ(refused[7], 0.0f);
    EXPECT_TRUE(plays());
    se_shutdown();
}

}  // namespace
