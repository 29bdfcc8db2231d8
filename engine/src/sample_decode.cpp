// se_sample_decode: encoded audio files from memory. WAV, FLAC, MP3 (and
// whatever else libsndfile reads) through its virtual I/O; Ogg Vorbis through
// stb_vorbis. Every decoder hands out float frames of the file's own channel
// count; one converter turns them into 16-bit mono or stereo.
//
// Files with more than two channels: channel 0 is left, channel 1 right, and
// every further channel goes to both sides at -3 dB; each side is then divided
// by the sum of its weights, so a full-scale input stays within full scale.
#include <sndfile.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orvalis_engine.h"
#include "samples.h"

using namespace se;

namespace {

constexpr int kInitialFrames = 65536;
constexpr int kChunkFrames = 4096;
constexpr int kMaxChannels = 256;
// A header's length claim is trusted for the first reservation only up to
// this many frames per input byte; beyond that the buffer grows as data comes.
constexpr int64_t kFramesPerInputByte = 16;

// Pulls up to `frames` interleaved float frames; returns frames read, 0 at
// the end or on an error.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int read(float *buf, int frames) = 0;
    int channels = 0;
    int rate = 0;
    int64_t lengthHint = 0;  // frames, 0 when unknown
};

// ---- libsndfile over a memory block ----

struct MemoryFile {
    const unsigned char *data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t memLength(void *user) { return static_cast<MemoryFile *>(user)->size; }

sf_count_t memSeek(sf_count_t offset, int whence, void *user) {
    auto *m = static_cast<MemoryFile *>(user);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > m->size) return -1;
    m->pos = target;
    return m->pos;
}

sf_count_t memRead(void *ptr, sf_count_t count, void *user) {
    auto *m = static_cast<MemoryFile *>(user);
    if (count <= 0) return 0;
    sf_count_t n = std::min(count, m->size - m->pos);
    std::memcpy(ptr, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t memWrite(const void *, sf_count_t, void *) { return 0; }

sf_count_t memTell(void *user) { return static_cast<MemoryFile *>(user)->pos; }

class SndfileSource : public FrameSource {
public:
    SndfileSource(const void *data, int32_t length) : mem_{static_cast<const unsigned char *>(data), length, 0} {
        SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
        SF_INFO info{};
        file_ = sf_open_virtual(&io, SFM_READ, &info, &mem_);
        if (!file_) return;
        channels = info.channels;
        rate = info.samplerate;
        lengthHint = info.frames > 0 ? info.frames : 0;
    }
    ~SndfileSource() override {
        if (file_) sf_close(file_);
    }
    bool ok() const { return file_ != nullptr; }
    int read(float *buf, int frames) override { return static_cast<int>(sf_readf_float(file_, buf, frames)); }

private:
    MemoryFile mem_;
    SNDFILE *file_ = nullptr;
};

// ---- stb_vorbis ----

class VorbisSource : public FrameSource {
public:
    VorbisSource(const void *data, int32_t length) {
        int error = 0;
        vorbis_ = stb_vorbis_open_memory(static_cast<const unsigned char *>(data), length, &error, nullptr);
        if (!vorbis_) return;
        stb_vorbis_info info = stb_vorbis_get_info(vorbis_);
        channels = info.channels;
        rate = static_cast<int>(std::min<unsigned>(info.sample_rate, 0x7fffffffu));
        lengthHint = stb_vorbis_stream_length_in_samples(vorbis_);
        stb_vorbis_seek_start(vorbis_);
    }
    ~VorbisSource() override {
        if (vorbis_) stb_vorbis_close(vorbis_);
    }
    bool ok() const { return vorbis_ != nullptr; }
    int read(float *buf, int frames) override {
        return stb_vorbis_get_samples_float_interleaved(vorbis_, channels, buf, frames * channels);
    }

private:
    stb_vorbis *vorbis_ = nullptr;
};

bool isOgg(const void *data, int32_t length) { return length >= 4 && std::memcmp(data, "OggS", 4) == 0; }

int16_t toPcm16(float x) {
    float y = std::nearbyint(x * 32768.0f);
    if (y >= 32767.0f) return 32767;
    if (y <= -32768.0f) return -32768;
    if (!(y == y)) return 0;
    return static_cast<int16_t>(y);
}

// Downmix weights of input channel c for the left and right output.
void downmixWeights(int c, float &left, float &right) {
    constexpr float kSide = 0.70710678f;
    left = c == 0 ? 1.0f : c == 1 ? 0.0f : kSide;
    right = c == 1 ? 1.0f : c == 0 ? 0.0f : kSide;
}

void convertFrames(const float *in, int frames, int inChannels, int16_t *out) {
    if (inChannels <= 2) {
        for (int i = 0; i < frames * inChannels; ++i) out[i] = toPcm16(in[i]);
        return;
    }
    float sumLeft = 0, sumRight = 0;
    for (int c = 0; c < inChannels; ++c) {
        float l, r;
        downmixWeights(c, l, r);
        sumLeft += l;
        sumRight += r;
    }
    for (int f = 0; f < frames; ++f) {
        const float *frame = in + size_t(f) * inChannels;
        float left = 0, right = 0;
        for (int c = 0; c < inChannels; ++c) {
            float l, r;
            downmixWeights(c, l, r);
            left += frame[c] * l;
            right += frame[c] * r;
        }
        out[2 * f] = toPcm16(left / sumLeft);
        out[2 * f + 1] = toPcm16(right / sumRight);
    }
}

struct Decoded {
    int16_t *data = nullptr;
    int64_t frames = 0;
    int32_t channels = 0;
    int32_t status = 0;  // 0 ok, -1 undecodable, -2 out of memory
};

Decoded decodeAll(FrameSource &src, int32_t inputBytes) {
    Decoded d;
    if (src.channels < 1 || src.channels > kMaxChannels || src.rate <= 0) {
        d.status = -1;
        return d;
    }
    d.channels = src.channels > 2 ? 2 : src.channels;
    int64_t capacity = kInitialFrames;
    if (src.lengthHint > 0) {
        int64_t trusted = std::max<int64_t>(kInitialFrames, int64_t(inputBytes) * kFramesPerInputByte);
        capacity = std::min({src.lengthHint + 16, trusted, kMaxSampleFrames});
    }
    d.data = static_cast<int16_t *>(std::malloc(size_t(capacity) * d.channels * sizeof(int16_t)));
    std::vector<float> chunk;
    try {
        chunk.resize(size_t(kChunkFrames) * src.channels);
    } catch (...) {
        std::free(d.data);
        d.data = nullptr;
    }
    if (!d.data) {
        d.status = -2;
        return d;
    }
    for (;;) {
        if (d.frames == capacity) {
            if (capacity >= kMaxSampleFrames) {
                d.status = -2;
                break;
            }
            int64_t grown = std::min(capacity * 2, kMaxSampleFrames);
            void *p = std::realloc(d.data, size_t(grown) * d.channels * sizeof(int16_t));
            if (!p) {
                d.status = -2;
                break;
            }
            d.data = static_cast<int16_t *>(p);
            capacity = grown;
        }
        int want = static_cast<int>(std::min<int64_t>(kChunkFrames, capacity - d.frames));
        int got = src.read(chunk.data(), want);
        if (got <= 0) break;
        got = std::min(got, want);
        convertFrames(chunk.data(), got, src.channels, d.data + d.frames * d.channels);
        d.frames += got;
    }
    if (d.status == 0 && d.frames <= 1) d.status = -1;
    if (d.status != 0) {
        std::free(d.data);
        d.data = nullptr;
        return d;
    }
    if (void *p = std::realloc(d.data, size_t(d.frames) * d.channels * sizeof(int16_t)))
        d.data = static_cast<int16_t *>(p);
    return d;
}

int32_t store(FrameSource &src, int32_t length, SeSampleInfo *info) {
    Decoded d = decodeAll(src, length);
    if (d.status != 0) return d.status;
    int32_t frames = static_cast<int32_t>(d.frames);
    if (info) *info = SeSampleInfo{frames, d.channels, src.rate};
    return insertSample(d.data, frames, d.channels, src.rate);
}

}  // namespace

extern "C" SE_API int32_t se_sample_decode(const void *data, int32_t length, SeSampleInfo *info) {
    if (!data || length <= 0) return -1;
    try {
        if (isOgg(data, length)) {
            VorbisSource vorbis(data, length);
            if (vorbis.ok()) return store(vorbis, length, info);
        }
        SndfileSource sndfile(data, length);
        if (!sndfile.ok()) return -1;
        return store(sndfile, length, info);
    } catch (...) {
        return -2;
    }
}
