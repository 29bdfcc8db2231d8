// Engine life: start in device or external-render mode, stop, resume,
// status queries, and the reset of every setting to its default.
#include <algorithm>
#include <cstring>

#include "device.h"
#include "dsp.h"
#include "effects.h"
#include "organ.h"
#include "orvalis_engine.h"
#include "pad.h"
#include "realtime.h"
#include "render.h"
#include "ring.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

struct Lifecycle {
    bool initialised = false;
    bool external = false;
    bool deviceOpen = false;
    int32_t lowLatency = 1;  // a stored switch, read back only by se_android_info
};

Lifecycle gLife;

constexpr int kDefaultRate = 48000;
constexpr int kDefaultPeriod = 256;
constexpr int kMinExternalRate = 8000;
constexpr int kMaxExternalRate = 192000;

// Every setting back to its default, in a fixed order. Runs while no
// callback can run.
void initEngineState() {
    buildSineTable();
    partsInit();
    padInit();
    organInit();
    synthInit();
    stripsInit();
    effectsInit();
    pianoFxInit();
}

}  // namespace
}  // namespace se

using namespace se;

extern "C" {

SE_API int32_t se_init(int32_t rate, int32_t period, int32_t external) {
    if (gLife.initialised) return satInt(gRate);
    gLife.external = external != 0;
    if (gLife.external) {
        if (rate != 0 && (rate < kMinExternalRate || rate > kMaxExternalRate)) return -1;
        gRate = static_cast<float>(rate > 0 ? rate : kDefaultRate);
        initEngineState();
        gLife.initialised = true;
        return satInt(gRate);
    }
    if (!deviceOpen(rate > 0 ? rate : kDefaultRate, period > 0 ? period : kDefaultPeriod)) return -1;
    // The system may grant another rate than the one asked for.
    gRate = deviceGrant().rate;
    // Before the stream starts, so no callback overlaps it.
    initEngineState();
    // Voices and effect state must not page out under a playing stream.
    lockEngineMemory();
    gLife.initialised = true;
    gLife.deviceOpen = true;
    if (!deviceStart()) {
        deviceClose();
        gLife.deviceOpen = false;
        gLife.initialised = false;
        return -2;
    }
    return satInt(gRate);
}

SE_API int32_t se_estado(void) {
    if (!gLife.initialised) return SE_STATE_OFF;
    if (gLife.external) return SE_STATE_RUNNING;
    return deviceRunning() ? SE_STATE_RUNNING : SE_STATE_STOPPED;
}

SE_API int32_t se_retomar(void) {
    if (!gLife.initialised || gLife.external || !gLife.deviceOpen) return 0;
    return deviceResume() ? 1 : 0;
}

SE_API int32_t se_rota(char *buf, int32_t size) {
    if (!buf || size < 2) return 0;
    buf[0] = 0;
    if (!gLife.deviceOpen) return 0;
    std::strncpy(buf, deviceName(), static_cast<size_t>(size - 1));
    buf[size - 1] = 0;
    return static_cast<int32_t>(std::strlen(buf));
}

SE_API void se_shutdown(void) {
    if (gLife.deviceOpen) {
        deviceClose();
        gLife.deviceOpen = false;
    }
    gLife.initialised = false;
}

SE_API void se_info(float *out) {
    if (!out) return;
    const bool open = gLife.deviceOpen;
    const DeviceGrant &grant = deviceGrant();
    out[SE_INFO_RATE] = gRate;
    out[SE_INFO_PERIOD_FRAMES] = open ? static_cast<float>(grant.periodFrames) : 0.0f;
    out[SE_INFO_PERIODS] = open ? static_cast<float>(grant.periods) : 0.0f;
    out[SE_INFO_PERIOD_MS] = open ? out[SE_INFO_PERIOD_FRAMES] * 1000.0f / gRate : 0.0f;
    out[SE_INFO_OPEN] = open ? 1.0f : 0.0f;
    out[SE_INFO_REGION_SIZE] = static_cast<float>(sizeof(SeRegion));
    const ThreadPriority priority = open ? deviceThreadPriority() : ThreadPriority{};
    out[SE_INFO_PRIORITY] = static_cast<float>(priority.priority);
    out[SE_INFO_PRIORITY_SOURCE] = static_cast<float>(priority.source);
}

SE_API void se_render(float *out, int32_t frames) {
    if (!out || !gLife.initialised || !gLife.external) return;
    renderBlock(out, frames);
}

SE_API void se_android_modo(int32_t flag) { gLife.lowLatency = flag != 0 ? 1 : 0; }

SE_API void se_android_ajustar(void) {}

SE_API void se_android_info(float *out) {
    if (!out) return;
    std::fill(out, out + 11, 0.0f);
    out[8] = -1.0f;
    out[9] = static_cast<float>(gLife.lowLatency);
}

}  // extern "C"

namespace se {
bool externalMode() noexcept { return gLife.initialised && gLife.external; }
}  // namespace se
