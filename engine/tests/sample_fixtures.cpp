/*
 * Builds sine samples, regions and instruments for tests, empties the parts again, and loads whole
 * files. Typically a sample id goes into a neutral region, and slotRegions turns such regions into
 * an instrument on a part. Samples made here stay the caller's to free.
 */
#include "sample_fixtures.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace se_test {

std::vector<int16_t> sineFrames(double freq, int rate, int frames, int channels, double amplitude) {
    std::vector<int16_t> pcm(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * freq * i / rate)));
        for (int c = 0; c < channels; ++c) pcm[size_t(i) * channels + c] = v;
    }
    return pcm;
}

int32_t makeSine(double freq, int rate, int frames, int channels) {
    std::vector<int16_t> pcm = sineFrames(freq, rate, frames, channels);
    return se_sample_pcm16(pcm.data(), frames, channels, rate);
}

SeRegion neutralRegion(int32_t sample, int32_t keycenter) {
    // Zeroing first leaves the optional features below to opt out with -1 where 0 would be a
    // usable value, such as a controller number.
    SeRegion r{};
    r.sample = sample;
    r.lokey = 0;
    r.hikey = 127;
    r.lovel = 0;
    r.hivel = 127;
    r.keycenter = keycenter;
    r.keytrack = 100;
    r.amp = 1;
    r.sustain = 100;
    r.veltrack = 100;
    r.velcurve = -1;
    r.seqLength = 1;
    r.seqPosition = 1;
    r.hirand = 1;
    r.onCC = -1;
    r.onCCHi = 127;
    r.pedalLo = -1;
    r.condCc = -1;
    r.ccVol = -1;
    r.ccAmp = -1;
    r.ccFil = -1;
    r.xfCc = -1;
    return r;
}

int32_t slotRegions(int part, const std::vector<SeRegion> &regions) {
    int32_t id = se_inst_create(regions.data(), static_cast<int32_t>(regions.size()), nullptr, 0);
    if (id > 0) se_slot(part, id);
    return id;
}

void clearParts() {
    // Parts let go of their instruments before the freeing starts.
    for (int p = 0; p < 6; ++p) se_slot(p, 0);
    for (int id = 1; id <= 511; ++id) se_inst_free(id);
}

std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, just like an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace se_test
