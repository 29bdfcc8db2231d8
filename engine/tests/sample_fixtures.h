// Small fixtures for sample and instrument tests: owned sample ids, sine
// samples and neutral region records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "orvalis_engine.h"

namespace se_test {

// Frees its sample when it goes out of scope (when nothing references it).
struct SampleId {
    explicit SampleId(int32_t value) : id(value) {}
    ~SampleId() {
        if (id > 0) se_sample_free(id);
    }
    SampleId(const SampleId &) = delete;
    SampleId &operator=(const SampleId &) = delete;
    int32_t id;
};

// A sine of freq Hz, amplitude 0.5 of full scale, on every channel.
int32_t makeSine(double freq, int rate, int frames, int channels = 1);
std::vector<int16_t> sineFrames(double freq, int rate, int frames, int channels = 1, double amplitude = 16384);

// A region with every optional feature off, covering every key and velocity.
SeRegion neutralRegion(int32_t sample, int32_t keycenter = 60);

// Creates an instrument from regions (no curves) and puts it on a part.
int32_t slotRegions(int part, const std::vector<SeRegion> &regions);

// Empties every part and frees every instrument that can be freed.
void clearParts();

std::vector<uint8_t> readFile(const std::string &path);

}  // namespace se_test
