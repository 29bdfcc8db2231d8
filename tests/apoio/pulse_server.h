// A PulseAudio server of a test's own: runtime folder, home and socket in a
// temporary folder, a null sink as its only output, anonymous clients. A test
// that cannot start it is missing a package (falta_pacote.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

namespace apoio {

// Polls condition every 10 ms until it holds (true) or limit passes (false).
template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // For PULSE_SERVER.
    std::string address() const { return "unix:" + socketPath(); }

    // Starts the server and waits until its socket takes connections.
    bool start();
    // Kills the server outright, as a crash would.
    void stop();
    // What the server wrote, for a failure's message.
    std::string log() const;
    // Streams playing into the server now; -1 when pactl cannot tell.
    int playingStreams() const;

private:
    std::string socketPath() const { return dir_ + "/native"; }
    std::string logPath() const { return dir_ + "/log"; }
    bool running();
    bool accepting() const;

    std::string dir_;
    pid_t pid_ = -1;
};

}  // namespace apoio
