#include "device.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "dsp.h"
#include "meters.h"
#include "render.h"

namespace se {
namespace {

// Periods the backend is asked to buffer: low latency with one period of slack.
constexpr unsigned int kPeriods = 3;
// How long a start waits for the first callback to learn its thread.
constexpr auto kFirstCallbackWait = std::chrono::seconds(1);

struct Device {
    std::unique_ptr<RtAudio> audio;
    unsigned int requestedPeriod = 256;
    DeviceGrant grant;
    std::string name;
    // Raised by the error callback (any thread) when the stream is lost; the
    // next callback then aborts the stream instead of rendering.
    std::atomic<bool> lost{false};
    CallbackClock clock;  // audio thread only
    // The audio thread's id, published by its first callback; 0 before.
    std::atomic<pid_t> audioThread{0};
    ThreadPriority priority;  // control thread
    std::atomic<void (*)()> probe{nullptr};
};

Device gDevice;

double monotonicSeconds() noexcept {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int onAudio(void *out, void *, unsigned int frames, double, RtAudioStreamStatus, void *) {
    // 2 makes RtAudio abort the stream from this thread, without blocking:
    // a dead PulseAudio connection otherwise calls back in a tight loop.
    if (gDevice.lost.load(std::memory_order_acquire)) return 2;
    // Once per stream, so the control thread can ask for real-time on its behalf.
    if (gDevice.audioThread.load(std::memory_order_relaxed) == 0)
        gDevice.audioThread.store(gettid(), std::memory_order_release);
    if (auto *probe = gDevice.probe.load(std::memory_order_acquire)) probe();
    if (frames == 0) return 0;
    const int n = static_cast<int>(frames);
    const double start = monotonicSeconds();
    if (isLateCallback(gDevice.clock, start, n, gRate)) gTiming.lateCallbacks.fetch_add(1, std::memory_order_relaxed);
    renderBlock(static_cast<float *>(out), n);
    recordLoad(gTiming, monotonicSeconds() - start, n, gRate);
    return 0;
}

void onError(RtAudioError::Type type, const std::string &message) {
    if (isStreamLoss(type, message)) gDevice.lost.store(true, std::memory_order_release);
}

struct Stream {
    std::unique_ptr<RtAudio> audio;
    DeviceGrant grant;
    std::string name;
};

// Opens the default output of one backend as float stereo; false when the
// backend has no output or refuses the rate.
bool openOn(RtAudio::Api api, unsigned int rate, unsigned int period, Stream &stream) {
    try {
        auto audio = std::make_unique<RtAudio>(api);
        // RtAudio silently substitutes another backend for one it lacks.
        if (audio->getCurrentApi() != api || audio->getDeviceCount() == 0) return false;
        audio->showWarnings(false);
        RtAudio::StreamParameters params;
        params.deviceId = audio->getDefaultOutputDevice();
        params.nChannels = 2;
        RtAudio::StreamOptions options;
        options.streamName = "Orvalis";
        options.numberOfBuffers = kPeriods;
        // Where the system refuses, the stream still opens at normal priority.
        options.flags = RTAUDIO_SCHEDULE_REALTIME;
        options.priority = realtimePriorityWanted();
        unsigned int frames = period;
        audio->openStream(&params, nullptr, RTAUDIO_FLOAT32, rate, &frames, &onAudio, nullptr, &options, &onError);
        stream.name = audio->getDeviceInfo(params.deviceId).name;
        stream.grant.rate = static_cast<float>(audio->getStreamSampleRate());
        stream.grant.periodFrames = static_cast<int32_t>(frames);
        stream.grant.periods = options.numberOfBuffers > 0 ? static_cast<int32_t>(options.numberOfBuffers) : 1;
        stream.audio = std::move(audio);
        return true;
    } catch (...) {
        return false;
    }
}

// The thread that runs the callbacks exists only once the stream has started.
pid_t waitForAudioThread() {
    const auto end = std::chrono::steady_clock::now() + kFirstCallbackWait;
    pid_t tid = 0;
    while ((tid = gDevice.audioThread.load(std::memory_order_acquire)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return tid;
}

// Tries PulseAudio, ALSA and JACK in turn. With exactRate, a backend that
// grants another rate counts as refusing.
bool openDefaultOutput(unsigned int rate, unsigned int period, bool exactRate) {
    for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK}) {
        Stream stream;
        if (!openOn(api, rate, period, stream)) continue;
        if (exactRate && stream.grant.rate != static_cast<float>(rate)) continue;
        gDevice.audio = std::move(stream.audio);
        gDevice.grant = stream.grant;
        gDevice.name = std::move(stream.name);
        return true;
    }
    return false;
}

}  // namespace

bool deviceOpen(int rate, int periodFrames) noexcept {
    deviceClose();
    gDevice.requestedPeriod = static_cast<unsigned int>(periodFrames);
    return openDefaultOutput(static_cast<unsigned int>(rate), gDevice.requestedPeriod, false);
}

bool deviceStart() noexcept {
    if (!gDevice.audio) return false;
    try {
        gDevice.lost.store(false, std::memory_order_release);
        gDevice.audioThread.store(0, std::memory_order_release);
        gDevice.priority = {};
        gDevice.audio->startStream();
        if (!gDevice.audio->isStreamRunning()) return false;
    } catch (...) {
        return false;
    }
    if (const pid_t tid = waitForAudioThread()) gDevice.priority = promoteAudioThread(tid);
    promoteStreamHelpers(gDevice.priority);
    return true;
}

void deviceClose() noexcept {
    if (!gDevice.audio) return;
    try {
        // Stopped first so the close always finds the stream stopped, even when
        // the callback is aborting it at this moment.
        if (gDevice.audio->isStreamRunning()) gDevice.audio->abortStream();
        if (gDevice.audio->isStreamOpen()) gDevice.audio->closeStream();
    } catch (...) {
    }
    gDevice.audio.reset();
}

bool deviceRunning() noexcept {
    if (!gDevice.audio || gDevice.lost.load(std::memory_order_acquire)) return false;
    try {
        return gDevice.audio->isStreamRunning();
    } catch (...) {
        return false;
    }
}

bool deviceResume() noexcept {
    if (deviceRunning()) return true;
    deviceClose();
    // Every coefficient was made for the engine's rate, so only that rate will do.
    return openDefaultOutput(static_cast<unsigned int>(gRate), gDevice.requestedPeriod, true) && deviceStart();
}

const DeviceGrant &deviceGrant() noexcept { return gDevice.grant; }

const char *deviceName() noexcept { return gDevice.name.c_str(); }

ThreadPriority deviceThreadPriority() noexcept { return gDevice.audio ? gDevice.priority : ThreadPriority{}; }

void deviceSetCallbackProbeForTest(void (*probe)()) noexcept { gDevice.probe.store(probe, std::memory_order_release); }

bool isStreamLoss(RtAudioError::Type type, const std::string &message) noexcept {
    if (type == RtAudioError::DEBUG_WARNING) return false;
    if (type == RtAudioError::WARNING) return message.find("underrun") == std::string::npos;
    return true;
}

bool isLateCallback(CallbackClock &clock, double start, int frames, float rate) noexcept {
    const bool late = clock.previousStart > 0 && clock.previousFrames > 0 &&
                      start - clock.previousStart > 2.0 * clock.previousFrames / rate + 0.003;
    clock.previousStart = start;
    clock.previousFrames = frames;
    return late;
}

void recordLoad(CallbackTiming &timing, double renderSeconds, int frames, float rate) noexcept {
    if (frames <= 0 || !(rate > 0)) return;
    const double load = renderSeconds / (frames / static_cast<double>(rate));
    const int32_t average = satInt(0.1 * 1000.0 * load + 0.9 * timing.loadAverage.load(std::memory_order_relaxed));
    timing.loadAverage.store(average, std::memory_order_relaxed);
    // Only this thread raises the maximum; the meter read swaps it with 0.
    const int32_t now = satInt(1000.0 * load);
    if (now > timing.loadMax.load(std::memory_order_relaxed)) timing.loadMax.store(now, std::memory_order_relaxed);
    if (load > 0.9) timing.overloads.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace se
