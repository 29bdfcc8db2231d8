// Capture ring of the engine's output for the app's recorder. One writer
// (the audio thread) and one reader; each position is written by one side.
// The positions are 64-bit frame counters, so slot = frame mod capacity
// stays continuous however long a capture runs.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dsp.h"
#include "meters.h"
#include "orvalis_engine.h"

namespace se {
namespace {

constexpr float kSeconds = 6.0f;

struct Recorder {
    std::atomic<float *> buffer{nullptr};  // created on the first start, never freed
    uint64_t capacity = 0;                 // frames; written before buffer is published
    std::atomic<uint64_t> write{0};
    std::atomic<uint64_t> read{0};
    std::atomic<int32_t> recording{0};
};

Recorder gRec;

}  // namespace

void recorderTap(const float *out, int frames) noexcept {
    if (!gRec.recording.load(std::memory_order_acquire)) return;
    float *buf = gRec.buffer.load(std::memory_order_acquire);
    if (!buf || frames <= 0) return;
    const uint64_t cap = gRec.capacity;
    uint64_t w = gRec.write.load(std::memory_order_relaxed);
    const uint64_t r = gRec.read.load(std::memory_order_acquire);
    // A slow reader leaves a gap: the frames that do not fit are dropped.
    const uint64_t room = cap - std::min(cap, w - r);
    uint64_t todo = std::min<uint64_t>(room, static_cast<uint64_t>(frames));
    const float *src = out;
    while (todo > 0) {
        const uint64_t slot = w % cap;
        const uint64_t run = std::min(todo, cap - slot);
        std::memcpy(buf + 2 * slot, src, sizeof(float) * 2 * run);
        src += 2 * run;
        w += run;
        todo -= run;
    }
    gRec.write.store(w, std::memory_order_release);
}

void recorderSetPositionForTest(uint64_t frame) noexcept {
    gRec.write.store(frame);
    gRec.read.store(frame);
}

}  // namespace se

using namespace se;

extern "C" {

SE_API int32_t se_rec_start(void) {
    if (!gRec.buffer.load(std::memory_order_acquire)) {
        const uint64_t cap = static_cast<uint64_t>(std::max(1, satInt(gRate * kSeconds)));
        auto *buf = static_cast<float *>(std::calloc(2 * cap, sizeof(float)));
        if (!buf) return 0;
        gRec.capacity = cap;
        gRec.buffer.store(buf, std::memory_order_release);
    }
    // Whatever an earlier capture left unread is dropped.
    gRec.read.exchange(gRec.write.load(std::memory_order_acquire), std::memory_order_release);
    gRec.recording.store(1, std::memory_order_release);
    return 1;
}

SE_API void se_rec_stop(void) { gRec.recording.exchange(0, std::memory_order_release); }

SE_API int32_t se_rec_read(float *out, int32_t maxFrames) {
    const float *buf = gRec.buffer.load(std::memory_order_acquire);
    if (!buf || !out || maxFrames <= 0) return 0;
    const uint64_t cap = gRec.capacity;
    const uint64_t r = gRec.read.load(std::memory_order_relaxed);
    const uint64_t pending = gRec.write.load(std::memory_order_acquire) - r;
    uint64_t n = std::min(pending, static_cast<uint64_t>(maxFrames));
    float *dst = out;
    for (uint64_t done = 0; done < n;) {
        const uint64_t slot = (r + done) % cap;
        const uint64_t run = std::min(n - done, cap - slot);
        std::memcpy(dst, buf + 2 * slot, sizeof(float) * 2 * run);
        dst += 2 * run;
        done += run;
    }
    gRec.read.store(r + n, std::memory_order_release);
    return static_cast<int32_t>(n);
}

}  // extern "C"
