// The steps of a fuzz_motor session. Each step starts with one byte that picks
// an entry of the schedule; the first entries are the steps in order, so a
// step's value is also a byte that picks it.
#pragma once
#include <cstdint>

enum Step : uint8_t {
    kMakeSample,
    kMakeInstrument,
    kReplaceRegion,
    kInstrumentSettings,
    kSlot,
    kFreeInstrument,
    kFreeSample,
    kNoteOn,
    kNoteOff,
    kControl,
    kPedal,
    kParam,
    kPanic,
    kTuneOrWheel,
    kSampleTool,
    kRender,
};

// Notes, parameters and renders come more often than the rest.
constexpr Step kSchedule[] = {
    kMakeSample, kMakeInstrument, kReplaceRegion, kInstrumentSettings,
    kSlot,       kFreeInstrument, kFreeSample,    kNoteOn,
    kNoteOff,    kControl,        kPedal,         kParam,
    kPanic,      kTuneOrWheel,    kSampleTool,    kRender,
    kNoteOn,     kParam,          kRender,        kRender,
};
