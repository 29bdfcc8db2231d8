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
// room for a last group of four. Gains that hold one left-right pair over
// the whole block are kept as that pair, and g is not written.
struct alignas(16) VoiceFrames {
    float x[2 * kSubBlock + 8];
    float g[2 * kSubBlock + 8];
    bool held = false;
    float pair[2] = {0.0f, 0.0f};
};

// Frames from .. to-1 of a voice's block weighed by the one left-right pair.
inline void spellPair(VoiceFrames &f, const float *pair, int from, int to) {
    for (int j = from; j < to; ++j) {
        f.g[2 * j] = pair[0];
        f.g[2 * j + 1] = pair[1];
    }
}

// Voices whose first pass is done, waiting for the second: four quads,
// whose filters' chains overlap.
constexpr int kQuad = 4;
constexpr int kGroupQuads = 4;
constexpr int kGroupVoices = kGroupQuads * kQuad;
struct VoiceGroup {
    VoiceFrames frames[kGroupVoices];
    SeVoice *voices[kGroupVoices];
    int count = 0;
};

// The filtered voices of a block summed lane by lane: per frame, left and
// right of four voices, as a quad's filters give them. They meet the part's
// buffer once, at the end of the block, instead of once per quad and frame.
constexpr int kQuadLanes = 2 * kQuad;
struct alignas(32) GroupSums {
    float lanes[kQuadLanes * kSubBlock];
    bool used = false;
};

// Filters a group's voices and adds them into sums, and empties the group.
void mixGroup(VoiceGroup &group, GroupSums &sums, int n) noexcept;

// Adds the sums of a block into out and empties them.
void addGroupSums(GroupSums &sums, float *out, int n) noexcept;

}  // namespace se
