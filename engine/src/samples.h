// The sample table: every piece of audio that regions play, as interleaved
// signed 16-bit PCM. Entries are created and freed on control threads; the
// audio thread reads the data of live entries through sounding voices.
#pragma once
#include <atomic>
#include <cstdint>

namespace se {

constexpr int kMaxSamples = 16383;
// Largest sample the table accepts (frames); anything longer is refused as
// out of memory, whatever a file header claims.
constexpr int64_t kMaxSampleFrames = int64_t(1) << 27;
// The most values (frames x the file's own channels) a decode may give per
// byte of its input. Recordings pack at most about 10 (the General MIDI
// fonts' samples in FLAC, Ogg Vorbis, Opus and MP3, at their lowest settings
// too: 9), a short hit padded with 30 s of digital silence in stereo FLAC
// about 80. Only long digital silence (120 to 550 in FLAC, Vorbis and Opus)
// or a stream crafted to inflate packs more: its decoding stops at the cap,
// and a declared length past it is refused unread.
constexpr int64_t kMostValuesPerInputByte = 256;

struct SeSample {
    std::atomic<int16_t *> data{nullptr};
    int32_t frames = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    std::atomic<int32_t> regionReferences{0};  // regions of live instruments
    std::atomic<int32_t> inUse{0};
    std::atomic<int32_t> toolPins{0};  // sample tools working on it
};

// The table lock guards choosing and freeing entries of both the sample and
// the instrument table. A spin lock: it is held for a few loads and stores.
class TableLock {
public:
    TableLock() noexcept;
    ~TableLock();
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
};

// The entry of a live sample, or null (id outside 1..16383 or free). Caller
// holds the table lock, or a reference that keeps the entry live.
SeSample *liveSample(int32_t id) noexcept;

// Inserts an owned block; returns the new id, or -3 (block freed) when full.
int32_t insertSample(int16_t *data, int32_t frames, int32_t channels, int32_t rate) noexcept;

// Validates creation arguments and allocates frames * channels values:
// -1 bad arguments, -2 too large or out of memory, else 0 and *out set.
int32_t allocateSampleData(int64_t frames, int32_t channels, int32_t rate, int16_t **out) noexcept;

// Sum of frames * channels * 2 over all live entries (read by the meters).
int64_t sampleMemoryBytes() noexcept;

// A sample tool's hold on an entry: while held, se_sample_free refuses it.
class SamplePin {
public:
    explicit SamplePin(int32_t id) noexcept;
    ~SamplePin();
    SamplePin(const SamplePin &) = delete;
    SamplePin &operator=(const SamplePin &) = delete;
    SeSample *get() const noexcept { return sample_; }

private:
    SeSample *sample_ = nullptr;
};

}  // namespace se
