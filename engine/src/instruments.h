// Instrument table: engine copies of region arrays, curves and settings.
#pragma once
#include <atomic>
#include <cstdint>

#include "orvalis_engine.h"

namespace se {

constexpr int kMaxInstruments = 511;

struct SeInstrument {
    SeRegion *regions = nullptr;
    int32_t regionCount = 0;
    float *curves = nullptr;
    int32_t curveCount = 0;
    float volume = 0, tune = 0, pan = 0;
    int32_t transpose = 0;
    std::atomic<int32_t> activeVoices{0};
    uint64_t detachStamp = 0;   // ring sequence after the detaching slot event
    int32_t partReferences = 0;
    int32_t inUse = 0;
};

}  // namespace se
