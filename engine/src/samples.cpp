// Sample table: creation from PCM, freeing and the byte counter.
#include "samples.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "orvalis_engine.h"

namespace se {
namespace {

// Keeps a fixed table of 16-bit samples addressed by id, with one spin lock and a running byte
// count. The C functions at the end validate and allocate a block, fill it by conversion or
// callback, and hand it to insertSample, which owns it from then on. Freeing goes the other way:
// under the lock the entry is checked for region references and pins and then given up, and its
// block is released afterwards. Creation errors come back as negative values: -1 for bad
// arguments, -2 for size or memory, -3 for a full table.
struct SeSampleTable {
    SeSample entries[kMaxSamples + 1];  // index 0 unused: id 0 means none
    std::atomic<int64_t> bytes{0};
    std::atomic<uint32_t> lock{0};
};

SeSampleTable gSamples;

int64_t entryBytes(const SeSample &s) { return int64_t(s.frames) * s.channels * 2; }

}  // namespace

// Spins until the exchange returns 0. The lock is not recursive: a thread that takes it twice
// waits for itself for ever.
TableLock::TableLock() noexcept {
    while (gSamples.lock.exchange(1, std::memory_order_acquire) != 0) {
    }
}

TableLock::~TableLock() { gSamples.lock.store(0, std::memory_order_release); }

SeSample *liveSample(int32_t id) noexcept {
    if (id < 1 || id > kMaxSamples) return nullptr;
    SeSample &s = gSamples.entries[id];
    // Pairs with the release store of 1 in insertSample, so whoever sees the entry in use also
    // sees its data, frames, channels and rate.
    return s.inUse.load(std::memory_order_acquire) ? &s : nullptr;
}

int32_t insertSample(int16_t *data, int32_t frames, int32_t channels, int32_t rate) noexcept {
    SeSample *entry = nullptr;
    int32_t id = -3;
    {
        TableLock lock;
        for (int32_t i = 1; i <= kMaxSamples; ++i) {
            if (gSamples.entries[i].inUse.load(std::memory_order_relaxed) == 0) {
                entry = &gSamples.entries[i];
                id = i;
                break;
            }
        }
        if (entry) {
            entry->data.store(data, std::memory_order_release);
            entry->frames = frames;
            entry->channels = channels;
            entry->rate = rate;
            entry->inUse.store(1, std::memory_order_release);
            entry->regionReferences.exchange(0);
        }
    }
    if (!entry) {
        std::free(data);
        return -3;
    }
    gSamples.bytes.fetch_add(int64_t(frames) * channels * 2);
    return id;
}

int32_t allocateSampleData(int64_t frames, int32_t channels, int32_t rate, int16_t **out) noexcept {
    if (channels < 1 || channels > 2 || frames < 2 || rate <= 0) return -1;
    // The cap bounds the byte count too: 2^27 stereo frames are 536870912 bytes.
    if (frames > kMaxSampleFrames) return -2;
    *out = static_cast<int16_t *>(std::malloc(size_t(frames) * size_t(channels) * sizeof(int16_t)));
    return *out ? 0 : -2;
}

int64_t sampleMemoryBytes() noexcept { return gSamples.bytes.load(); }

SamplePin::SamplePin(int32_t id) noexcept {
    // The lookup and the pin count change under one lock, so se_sample_free cannot give up the
    // entry between the two.
    TableLock lock;
    sample_ = liveSample(id);
    if (sample_) sample_->toolPins.fetch_add(1);
}

SamplePin::~SamplePin() {
    if (sample_) sample_->toolPins.fetch_sub(1);
}

}  // namespace se

using namespace se;

namespace {

template <typename T, typename Convert>
int32_t createFrom(const T *pcm, int32_t frames, int32_t channels, int32_t rate, Convert convert) {
    if (!pcm) return -1;
    int16_t *data = nullptr;
    int32_t status = allocateSampleData(frames, channels, rate, &data);
    if (status != 0) return status;
    size_t values = size_t(frames) * size_t(channels);
    for (size_t i = 0; i < values; ++i) data[i] = convert(pcm[i]);
    return insertSample(data, frames, channels, rate);
}

// Scales by 32767 and cuts toward zero, so 0.5 gives 16383 and -1.0 gives -32767. NaN fails both
// range tests and must be caught before the cast, which is undefined for it.
int16_t floatToPcm(float x) {
    double y = double(x) * 32767.0;
    if (y > 32767.0) return 32767;
    if (y < -32768.0) return -32768;
    if (!(y == y)) return 0;  // NaN: silence
    return static_cast<int16_t>(y);
}

}  // namespace

extern "C" {

SE_API int32_t se_sample_pcm16(const int16_t *pcm, int32_t frames, int32_t channels, int32_t rate) {
    return createFrom(pcm, frames, channels, rate, [](int16_t v) { return v; });
}

SE_API int32_t se_sample_float(const float *pcm, int32_t frames, int32_t channels, int32_t rate) {
    return createFrom(pcm, frames, channels, rate, floatToPcm);
}

SE_API int32_t se_sample_fill(int32_t frames, int32_t channels, int32_t rate, SeSampleFill fill, void *context) {
    if (!fill) return -1;
    int16_t *data = nullptr;
    const int32_t status = allocateSampleData(frames, channels, rate, &data);
    if (status != 0) return status;
    const int32_t written = fill(context, data, frames);
    if (written < 2 || written > frames) {
        std::free(data);
        return -1;
    }
    if (written < frames) {  // a short read keeps only what it holds
        // If shrinking fails, the old block is still valid and is kept; only the recorded length
        // changes.
        void *fitted = std::realloc(data, size_t(written) * size_t(channels) * sizeof(int16_t));
        if (fitted) data = static_cast<int16_t *>(fitted);
    }
    return insertSample(data, written, channels, rate);
}

SE_API int32_t se_sample_free(int32_t id) {
    int16_t *data = nullptr;
    int64_t bytes = 0;
    {
        TableLock lock;
        SeSample *s = liveSample(id);
        if (!s || s->regionReferences.load() > 0 || s->toolPins.load() > 0) return 0;
        data = s->data.load(std::memory_order_relaxed);
        // Read before inUse is cleared: after that another thread may take the entry and overwrite
        // its size.
        bytes = entryBytes(*s);
        s->data.store(nullptr, std::memory_order_release);
        s->inUse.store(0, std::memory_order_release);
    }
    std::free(data);
    gSamples.bytes.fetch_sub(bytes);
    return 1;
}

SE_API int64_t se_mem_bytes(void) { return sampleMemoryBytes(); }

}  // extern "C"
