#include "device.h"

#include <RtAudio.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>

#include "dsp.h"
#include "meters.h"
#include "render.h"

namespace se {
namespace {

struct Device {
    std::unique_ptr<RtAudio> audio;
    RtAudio::Api api = RtAudio::UNSPECIFIED;
    int rate = 48000;
    unsigned int period = 256;
    std::string name;
    std::atomic<bool> lost{false};   // set when the backend reports the stream failed
    double previousStart = 0;         // kept across restarts on purpose
    int previousFrames = 0;
};

Device gDevice;

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void timeCallback(double t0, int frames) {
    CallbackTiming &t = gTiming;
    if (gDevice.previousStart > 0 && gDevice.previousFrames > 0 &&
        t0 - gDevice.previousStart > 2.0 * gDevice.previousFrames / gRate + 0.003)
        t.lateCallbacks.fetch_add(1, std::memory_order_relaxed);
    gDevice.previousStart = t0;
    gDevice.previousFrames = frames;
}

void recordLoad(double t0, int frames) {
    CallbackTiming &t = gTiming;
    double load = (monotonicSeconds() - t0) / (frames / static_cast<double>(gRate));
    int avg = satInt(0.1 * 1000.0 * load + 0.9 * t.loadAverage.load(std::memory_order_relaxed));
    t.loadAverage.store(avg, std::memory_order_relaxed);
    int now = satInt(1000.0 * load);
    if (now > t.loadMax.load(std::memory_order_relaxed)) t.loadMax.store(now, std::memory_order_relaxed);
    if (load > 0.9) t.overloads.fetch_add(1, std::memory_order_relaxed);
}

int onAudio(void *out, void *, unsigned int frames, double, RtAudioStreamStatus, void *) {
    if (frames == 0) return 0;
    if (gDevice.lost.load(std::memory_order_relaxed)) return 2;  // let the backend stop
    double t0 = monotonicSeconds();
    timeCallback(t0, static_cast<int>(frames));
    renderBlock(static_cast<float *>(out), static_cast<int>(frames));
    recordLoad(t0, static_cast<int>(frames));
    return 0;
}

void onError(RtAudioError::Type type, const std::string &) {
    if (type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING)
        gDevice.lost.store(true, std::memory_order_relaxed);
}

bool openOn(RtAudio::Api api, DeviceGrant &grant) {
    try {
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        if (audio->getDeviceCount() == 0) return false;
        RtAudio::StreamParameters params;
        params.deviceId = audio->getDefaultOutputDevice();
        params.nChannels = 2;
        RtAudio::StreamOptions options;
        options.streamName = "Orvalis";
        unsigned int frames = gDevice.period;
        audio->openStream(&params, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned int>(gDevice.rate), &frames,
                          &onAudio, nullptr, &options, &onError);
        RtAudio::DeviceInfo info = audio->getDeviceInfo(params.deviceId);
        gDevice.name = info.name;
        grant.rate = static_cast<float>(audio->getStreamSampleRate());
        grant.periodFrames = static_cast<int32_t>(frames);
        grant.periods = options.numberOfBuffers > 0 ? static_cast<int32_t>(options.numberOfBuffers) : 1;
        gDevice.audio = std::move(audio);
        gDevice.api = api;
        return true;
    } catch (...) {
        return false;
    }
}

bool startStream() {
    try {
        gDevice.lost.store(false);
        gDevice.audio->startStream();
        return gDevice.audio->isStreamRunning();
    } catch (...) {
        return false;
    }
}

}  // namespace

int deviceOpen(int rate, int period, DeviceGrant &grant) noexcept {
    gDevice.rate = rate > 0 ? rate : 48000;
    gDevice.period = period > 0 ? static_cast<unsigned int>(period) : 256u;
    const RtAudio::Api order[] = {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK};
    bool opened = false;
    for (RtAudio::Api api : order)
        if (!opened) opened = openOn(api, grant);
    if (!opened) return -1;
    gRate = grant.rate;
    return 0;
}

void deviceClose() noexcept {
    if (!gDevice.audio) return;
    try {
        if (gDevice.audio->isStreamRunning()) gDevice.audio->stopStream();
        if (gDevice.audio->isStreamOpen()) gDevice.audio->closeStream();
    } catch (...) {
    }
    gDevice.audio.reset();
    gDevice.name.clear();
}

bool deviceStart() noexcept { return gDevice.audio && startStream(); }

bool deviceRunning() noexcept {
    if (!gDevice.audio || gDevice.lost.load()) return false;
    try {
        return gDevice.audio->isStreamRunning();
    } catch (...) {
        return false;
    }
}

bool deviceResume() noexcept {
    if (!gDevice.audio) return false;
    if (deviceRunning()) return true;
    // A lost stream cannot be restarted in place: reopen it on the same backend.
    DeviceGrant grant;
    RtAudio::Api api = gDevice.api;
    deviceClose();
    if (!openOn(api, grant)) return false;
    return startStream();
}

const char *deviceName() noexcept { return gDevice.name.c_str(); }

}  // namespace se
