// Any bytes as an encoded audio file for se_sample_decode: WAV, FLAC, Ogg
// Vorbis, Ogg Opus, MP3, AIFF and whatever else the decoder recognises. A
// crash, a hang, a sample whose record disagrees with the table, or one the
// caps should have refused (more values than its bytes may hold) fails the
// run; every sample made is freed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "orvalis_engine.h"
#include "samples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0x7fffffff) return 0;
    SeSampleInfo info{};
    const int32_t id = se_sample_decode(data, int32_t(size), &info);
    if (id <= 0) {
        if (id < -3) std::abort();
        return 0;
    }
    const se::SeSample *s = se::liveSample(id);
    if (!s || s->frames != info.frames || s->channels != info.channels || s->rate != info.rate) std::abort();
    if (info.frames < 2 || info.channels < 1 || info.channels > 2 || info.rate <= 0) std::abort();
    if (int64_t(info.frames) * info.channels > int64_t(size) * se::kMostValuesPerInputByte) std::abort();
    if (se_sample_free(id) != 1) std::abort();
    return 0;
}
