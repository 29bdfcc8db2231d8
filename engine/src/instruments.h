// Instrument table: the engine's copies of region arrays and velocity curves
// with four instrument-wide settings, and the six part slots on the caller's
// side. Created, changed and freed on control threads; the audio thread reads
// instruments through the parts and their voices.
#pragma once
#include <atomic>
#include <cstdint>

#include "dsp.h"
#include "orvalis_engine.h"

namespace se {

constexpr int kMaxInstruments = 511;
constexpr int kCurvePoints = 128;

struct SeInstrument {
    SeRegion *regions = nullptr;
    int32_t regionCount = 0;
    float *curves = nullptr;
    int32_t curveCount = 0;
    // Written by se_inst_global while voices read them: one 4-byte store each.
    float volume = 0, tune = 0, pan = 0;
    int32_t transpose = 0;
    std::atomic<int32_t> activeVoices{0};  // sounding voices (audio thread)
    uint64_t detachStamp = 0;              // ring count after the detaching slot event
    int32_t partReferences = 0;            // caller-side slots holding it
    int32_t inUse = 0;
};

}  // namespace se
