// se_sample_decode: encoded audio files from memory. WAV, FLAC, MP3, AIFF, Ogg
// Opus (and whatever else libsndfile reads) through its virtual I/O; Ogg
// Vorbis through the reference decoder, libvorbisfile. Every decoder hands out
// float frames of the file's own channel count; one converter turns them into
// 16-bit mono or stereo. The input is untrusted: a decode never gives more
// than the stream declares, than its bytes can hold, or than the sample table
// takes, and a stream whose declared length already breaks a cap is refused
// before it is decoded.
//
// Files with more than two channels: channel 0 is left, channel 1 right, and
// every further channel goes to both sides at -3 dB; each side is then divided
// by the sum of its weights, so a full-scale input stays within full scale.
#include <sndfile.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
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
    int64_t lengthHint = 0;    // frames, 0 when unknown
    bool exactLength = false;  // the stream ends at lengthHint (not an estimate)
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
        lengthHint = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0;
        // An MP3's length is estimated from its first frames.
        exactLength = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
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

// ---- libvorbisfile over a memory block ----

size_t oggRead(void *ptr, size_t size, size_t count, void *user) {
    if (size == 0) return 0;
    return static_cast<size_t>(memRead(ptr, sf_count_t(size * count), user)) / size;
}

int oggSeek(void *user, ogg_int64_t offset, int whence) { return memSeek(offset, whence, user) < 0 ? -1 : 0; }

long oggTell(void *user) { return static_cast<long>(memTell(user)); }

// Ogg Vorbis through the reference decoder, of a file holding one stream.
class VorbisSource : public FrameSource {
public:
    VorbisSource(const void *data, int32_t length) : mem_{static_cast<const unsigned char *>(data), length, 0} {
        const ov_callbacks io{oggRead, oggSeek, nullptr, oggTell};
        if (ov_open_callbacks(&mem_, &file_, nullptr, 0, io) != 0) return;
        open_ = true;
        const vorbis_info *vi = ov_info(&file_, -1);
        if (!vi) return;
        channels = vi->channels;
        rate = static_cast<int>(std::clamp<long>(vi->rate, 0, 0x7fffffff));
        const ogg_int64_t total = ov_pcm_total(&file_, -1);
        lengthHint = total > 0 ? total : 0;
        exactLength = true;
    }
    ~VorbisSource() override {
        if (open_) ov_clear(&file_);
    }
    bool ok() const { return open_; }
    int read(float *buf, int frames) override {
        for (;;) {
            float **pcm = nullptr;
            const long got = ov_read_float(&file_, &pcm, frames, nullptr);
            if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
            if (got <= 0) return 0;
            const int n = static_cast<int>(std::min<long>(got, frames));
            for (int c = 0; c < channels; ++c) {
                for (int f = 0; f < n; ++f) buf[size_t(f) * channels + c] = pcm[c][f];
            }
            return n;
        }
    }

private:
    MemoryFile mem_;
    OggVorbis_File file_{};
    bool open_ = false;
};

bool isOgg(const void *data, int32_t length) { return length >= 4 && std::memcmp(data, "OggS", 4) == 0; }

enum class OggCodec { Vorbis, Opus, Refused };

OggCodec codecOf(const ogg_page &page) {
    if (page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0) return OggCodec::Vorbis;
    if (page.body_len >= 8 && std::memcmp(page.body, "OpusHead", 8) == 0) return OggCodec::Opus;
    return OggCodec::Refused;
}

// The codec that the first page of an Ogg file names; its pages are all
// read (their checksums too) to see that they hold that one stream. Streams
// chained one after another, or multiplexed side by side, are refused: the
// decoders would give one link's audio, or links of different rates as one.
OggCodec oggCodec(const void *data, int32_t length) {
    constexpr int32_t kFeed = 65536;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::optional<int> serial;
    OggCodec codec = OggCodec::Refused;
    int32_t fed = 0;
    for (;;) {
        ogg_page page;
        const int r = ogg_sync_pageout(&sync, &page);
        if (r == 1) {
            if (!serial) {
                serial = ogg_page_serialno(&page);
                codec = ogg_page_bos(&page) ? codecOf(page) : OggCodec::Refused;
            } else if (ogg_page_bos(&page) || ogg_page_serialno(&page) != *serial) {
                codec = OggCodec::Refused;
            }
            if (codec == OggCodec::Refused) break;
            continue;
        }
        if (r < 0) continue;  // bytes skipped to the next page
        if (fed == length) break;
        const int32_t n = std::min(kFeed, length - fed);
        char *buffer = ogg_sync_buffer(&sync, n);
        if (!buffer) {
            codec = OggCodec::Refused;
            break;
        }
        std::memcpy(buffer, static_cast<const char *>(data) + fed, size_t(n));
        ogg_sync_wrote(&sync, n);
        fed += n;
    }
    ogg_sync_clear(&sync);
    return codec;
}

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

// The most frames a decode may give, and what it means when the stream has
// more: 0 its declared end (the rest is dropped), -1 more than its bytes can
// hold, -2 more than the table takes.
struct FrameLimit {
    int64_t frames;
    int32_t beyond;
};

FrameLimit caps(const FrameSource &src, int32_t inputBytes) {
    FrameLimit limit{kMaxSampleFrames, -2};
    const int64_t held = int64_t(inputBytes) * kMostValuesPerInputByte / src.channels;
    if (held < limit.frames) limit = {held, -1};
    return limit;
}

// Reads the next chunk into the free rest of the buffer, growing it when
// full; false at the end of the stream or when growing fails (status -2).
bool readChunk(FrameSource &src, Decoded &d, int64_t &capacity, int64_t limit, std::vector<float> &chunk) {
    if (d.frames == capacity) {
        const int64_t grown = std::min(capacity * 2, limit);
        void *p = std::realloc(d.data, size_t(grown) * d.channels * sizeof(int16_t));
        if (!p) {
            d.status = -2;
            return false;
        }
        d.data = static_cast<int16_t *>(p);
        capacity = grown;
    }
    const int want = static_cast<int>(std::min<int64_t>(kChunkFrames, capacity - d.frames));
    const int got = std::min(src.read(chunk.data(), want), want);
    if (got <= 0) return false;
    convertFrames(chunk.data(), got, src.channels, d.data + d.frames * d.channels);
    d.frames += got;
    return true;
}

Decoded decodeAll(FrameSource &src, int32_t inputBytes) {
    Decoded d;
    if (src.channels < 1 || src.channels > kMaxChannels || src.rate <= 0) {
        d.status = -1;
        return d;
    }
    d.channels = src.channels > 2 ? 2 : src.channels;
    const FrameLimit cap = caps(src, inputBytes);
    const bool declared = src.exactLength && src.lengthHint > 0;
    // A declared length past a cap is refused before anything is decoded.
    if (declared && src.lengthHint > cap.frames) {
        d.status = cap.beyond;
        return d;
    }
    const FrameLimit limit = declared ? FrameLimit{src.lengthHint, 0} : cap;
    int64_t capacity = std::min<int64_t>(kInitialFrames, limit.frames);
    if (src.lengthHint > 0) {
        int64_t trusted = std::max<int64_t>(kInitialFrames, int64_t(inputBytes) * kFramesPerInputByte);
        capacity = std::min({src.lengthHint + 16, trusted, limit.frames});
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
    while (d.frames < limit.frames && readChunk(src, d, capacity, limit.frames, chunk)) {
    }
    // At a cap, one more chunk tells a stream that ends there from one that
    // goes on.
    if (d.status == 0 && d.frames == limit.frames && limit.beyond != 0 && src.read(chunk.data(), 1) > 0)
        d.status = limit.beyond;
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
            const OggCodec codec = oggCodec(data, length);
            if (codec == OggCodec::Refused) return -1;
            if (codec == OggCodec::Vorbis) {
                VorbisSource vorbis(data, length);
                return vorbis.ok() ? store(vorbis, length, info) : -1;
            }
        }
        SndfileSource sndfile(data, length);
        if (!sndfile.ok()) return -1;
        return store(sndfile, length, info);
    } catch (...) {
        return -2;
    }
}
