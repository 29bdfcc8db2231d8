// The real output path: the engine plays into a private PulseAudio server with
// a null sink that the test starts, loses it when the server dies and gets it
// back with se_retomar. Skipped when no server can be started here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "meters.h"
#include "orvalis_engine.h"
#include "ring.h"

extern char **environ;

namespace {

using namespace std::chrono_literals;

template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A PulseAudio server of this test's own: runtime folder, home and socket in
// a temporary folder, a null sink as its only output, anonymous clients.
class PulseServer {
public:
    PulseServer() {
        char pattern[] = "/tmp/orvalis-pulse-XXXXXX";
        if (const char *made = mkdtemp(pattern)) dir_ = made;
    }
    ~PulseServer() {
        stop();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::string address() const { return "unix:" + socketPath(); }

    // Starts the server and waits until its socket takes connections.
    bool start() {
        if (dir_.empty()) return false;
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath();
        std::vector<std::string> args = {"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                         "-n", "--use-pid-file=no", "--load=module-null-sink", "--load=" + protocol};
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_};
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        std::vector<char *> argv = pointers(args), envp = pointers(env);
        const int failed = posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid_ = -1;
            return false;
        }
        return waitFor([&] { return !running() || accepting(); }, 10s) && running();
    }

    // Kills the server outright, as a crash would.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string log() const {
        std::ifstream in(logPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string socketPath() const { return dir_ + "/native"; }
    std::string logPath() const { return dir_ + "/log"; }

    static std::vector<char *> pointers(std::vector<std::string> &strings) {
        std::vector<char *> out;
        for (std::string &s : strings) out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }

    bool running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        pid_ = -1;
        return false;
    }

    bool accepting() const {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath().c_str(), sizeof addr.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        close(fd);
        return ok;
    }

    std::string dir_;
    pid_t pid_ = -1;
};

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
