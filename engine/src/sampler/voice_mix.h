// The second pass of the filtered sampler voices: the voice filter and the
// mix, run for groups of voices side by side so that the filters'
// sample-to-sample recurrences overlap. The first pass (voice_render.cpp) fills the groups.
// Audio thread only.
#pragma once

#include "dsp.h"
#include "sampler/part.h"

namespace se {

// Processors with AVX2 take wider kernels (chosen at run time, so the build
// runs on any x86-64): the same operations on the same values as the
// baseline path, so the same results.
#define SE_WIDE __attribute__((target("avx2")))
extern bool gWideVectors;

// A voice's block before its filter: the frames read (left and right per
// frame, a mono voice's twice) and the gains that follow the filter, with
// room for a last group of four.
struct alignas(16) VoiceFrames {
    float x[2 * kSubBlock + 8];
    float g[2 * kSubBlock + 8];
};

// Voices whose first pass is done, waiting for the second: two quads.
constexpr int kQuad = 4;
constexpr int kGroupVoices = 2 * kQuad;
struct VoiceGroup {
    VoiceFrames frames[kGroupVoices];
    SeVoice *voices[kGroupVoices];
    int count = 0;
};

// Filters and mixes a group's voices into out, and empties it.
void mixGroup(VoiceGroup &group, float *out, int n) noexcept;

}  // namespace se
