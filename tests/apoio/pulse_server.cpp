/*
 * Runs pulseaudio as a child process and questions it from outside. start spawns it and polls
 * until the socket accepts, the child dies or time runs out; stop and running both reap the child
 * and set pid_ back to -1, the mark of no server.
 */
#include "pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char **environ;

namespace apoio {

namespace {

// The result points into strings, so they must outlive it unchanged; the closing null marks the
// end of argv and envp for posix_spawnp.
std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> out;
    for (std::string &s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

PulseServer::PulseServer() {
    // mkdtemp writes the final name over the X's, hence a writable array. If it fails, dir_ stays
    // empty and start gives up.
    char pattern[] = "/tmp/orvalis-pulse-XXXXXX";
    if (const char *made = mkdtemp(pattern)) dir_ = made;
}

PulseServer::~PulseServer() {
    stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

bool PulseServer::start() {
    if (dir_.empty()) return false;
    const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath();
    std::vector<std::string> args = {
        "pulseaudio", "--daemonize=no",    "--exit-idle-time=-1",     "--disallow-exit",
        "-n",         "--use-pid-file=no", "--load=module-null-sink", "--load=" + protocol};
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_};
    // The inherited copies are skipped, or the child would get these two names twice.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char *> argv = pointers(args), envp = pointers(env);
    const int failed = posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        return false;
    }
    // A server that exits early ends the wait at once, so running is asked again to tell that from
    // success.
    return waitFor([&] { return !running() || accepting(); }, std::chrono::seconds(10)) && running();
}

void PulseServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PulseServer::log() const {
    std::ifstream in(logPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int PulseServer::playingStreams() const {
    const std::string command = "pactl --server=" + address() + " list short sink-inputs 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    if (!out) return -1;
    int lines = 0;
    // pactl prints one line per stream, so an idle server gives 0, not -1.
    for (int c; (c = std::fgetc(out)) != EOF;)
        if (c == '\n') ++lines;
    return pclose(out) == 0 ? lines : -1;
}

bool PulseServer::running() {
    if (pid_ <= 0) return false;
    // 0 means the child still runs. Otherwise pid_ is cleared, so a later stop cannot kill a
    // process that reused the number.
    if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

bool PulseServer::accepting() const {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath().c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace apoio
