/*
 * Renders the engine's stereo output for one audio callback. Pending events are drained once at
 * the start, then the block is cut into pieces of at most kSubBlock frames. In each piece the
 * layers are rendered in turn and mixed onto two buses, which meet between the two effect stages.
 * The finished block goes to the recorder last.
 */
#include "render.h"

#include <xmmintrin.h>
#include <cstring>

#include "dsp.h"
#include "effects.h"
#include "layers.h"
#include "meters.h"
#include "organ.h"
#include "orvalis_engine.h"
#include "pad.h"
#include "ring.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

// Interleaved stereo scratch on the stack of renderBlock, uninitialised at first: each piece
// clears what it accumulates into, and just for its own n frames.
struct Buses {
    float fx[2 * kSubBlock];
    float dry[2 * kSubBlock];
    float layer[2 * kSubBlock];
    float tmp[2 * kSubBlock];
};

// Denormals cost hundreds of cycles each in decaying filters and tails: the
// render runs with flush-to-zero and denormals-are-zero, and leaves the
// caller's floating-point mode as it found it.
class FlushDenormals {
public:
    FlushDenormals() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFtzDaz); }
    ~FlushDenormals() { _mm_setcsr(saved_); }
    FlushDenormals(const FlushDenormals &) = delete;
    FlushDenormals &operator=(const FlushDenormals &) = delete;

private:
    static constexpr unsigned int kFtzDaz = 0x8040u;
    unsigned int saved_;
};

// Takes n in frames, two floats each.
void clear(float *buf, int n) { std::memset(buf, 0, sizeof(float) * 2 * n); }

void renderSubBlock(Buses &b, float *out, int n) {
    releaseHeldBackNotes();
    clear(b.fx, n);
    clear(b.dry, n);

    clear(b.layer, n);
    renderPartVoices(SE_PART_PIANO, b.layer, n);
    // Resonance and lid work on the summed piano voices, so they come before the channel strip.
    pianoResonance(b.layer, n);
    pianoLid(b.layer, n);
    partChannelStrip(SE_LAYER_PIANO, b.layer, b.fx, b.dry, n, layerActiveVoices(SE_LAYER_PIANO));

    clear(b.layer, n);
    organRender(b.layer, n);
    renderPartVoices(SE_PART_ORGAN, b.layer, n);
    partChannelStrip(SE_LAYER_ORGAN, b.layer, b.fx, b.dry, n, layerActiveVoices(SE_LAYER_ORGAN));

    clear(b.layer, n);
    synthRender(b.layer, b.tmp, n);
    partChannelStrip(SE_LAYER_SYNTH, b.layer, b.fx, b.dry, n, layerActiveVoices(SE_LAYER_SYNTH));

    clear(b.layer, n);
    renderPartVoices(SE_PART_SAMPLE, b.layer, n);
    partChannelStrip(SE_LAYER_SAMPLE, b.layer, b.fx, b.dry, n, layerActiveVoices(SE_LAYER_SAMPLE));

    padRender(b.layer, b.dry, n);

    effectsPre(b.fx, n);
    // The dry bus joins here: it bypasses effectsPre but still passes through effectsPost.
    for (int i = 0; i < 2 * n; ++i) b.fx[i] += b.dry[i];
    effectsPost(b.fx, n);

    std::memcpy(out, b.fx, sizeof(float) * 2 * n);
    gRenderedFrames += static_cast<uint64_t>(n);
}

}  // namespace

void renderBlock(float *out, int frames) noexcept {
    // Set before the events are drained, so that they too are handled in this mode; the destructor
    // restores the caller's mode on return.
    FlushDenormals ftz;
    drainEvents();
    Buses b;
    for (int done = 0; done < frames;) {
        int n = frames - done < kSubBlock ? frames - done : kSubBlock;
        renderSubBlock(b, out + 2 * done, n);
        done += n;
    }
    if (frames > 0) recorderTap(out, frames);
}

}  // namespace se
