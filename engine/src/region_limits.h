// Region records and instrument settings as the voices may trust them. Any
// caller may hand the instrument table any bit pattern; it is made safe once,
// at the door, so the audio thread never meets a value that means nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "orvalis_engine.h"

namespace se {

// What a region is held against: its sample's frame count (0 when it names
// no live sample) and its instrument's number of velocity curves.
struct RegionBounds {
    int32_t frames;
    int32_t curveCount;
};

// Every field but the sample: a non-finite value becomes the field's neutral
// value and a finite one is held to the range in which it means something.
// A value inside that range stays bit for bit.
void limitRegion(SeRegion &r, RegionBounds bounds) noexcept;

// Velocity curve points are gain factors, held like the region's gains.
void limitCurves(float *points, size_t count) noexcept;

// The instrument-wide settings of se_inst_global.
struct InstrumentSettings {
    float volume;  // dB
    float tune;    // cents
    float pan;     // percent
};
InstrumentSettings limitInstrumentSettings(InstrumentSettings s) noexcept;

}  // namespace se
