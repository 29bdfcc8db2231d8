/*
 * Calls one sound source's render function directly, bypassing the rest of se_render's path, and
 * prepares the output for measurement. Both renderers advance se::gRenderedFrames themselves,
 * since the block renderer that normally does so is not running.
 */
#include "layer_render.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"
#include "organ.h"
#include "orvalis_engine.h"
#include "ring.h"
#include "sampler.h"
#include "synth.h"

namespace se_test {

std::vector<float> renderLayer(Layer layer, int frames) {
    float drain[2];
    se_render(drain, 0);  // drains the event ring, renders nothing
    std::vector<float> out(2 * static_cast<size_t>(frames), 0.0f);
    float tmp[2 * se::kSubBlock];
    // A request of 100 frames runs as 32, 32, 32 and 4.
    for (int done = 0; done < frames; done += se::kSubBlock) {
        int n = std::min(se::kSubBlock, frames - done);
        if (layer == Layer::Organ)
            se::organRender(out.data() + 2 * done, n);
        else
            se::synthRender(out.data() + 2 * done, tmp, n);
        se::gRenderedFrames += static_cast<uint64_t>(n);
    }
    return out;
}

void renderPartVoices(int part, float *buf, int n) {
    se::releaseHeldBackNotes();
    se::renderPartVoices(part, buf, n);
    se::gRenderedFrames += static_cast<uint64_t>(n);
}

std::vector<float> monoSum(const std::vector<float> &stereo) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i] + stereo[2 * i + 1];
    return out;
}

std::vector<float> hannWindow(const std::vector<float> &x, size_t from, size_t to) {
    // A range past the end is cut to the data, and an empty one gives an empty result.
    to = std::min(to, x.size());
    std::vector<float> out(to > from ? to - from : 0);
    for (size_t i = 0; i < out.size(); ++i) {
        // Dividing by the length makes the window periodic: four samples weigh 0, 0.5, 1, 0.5.
        double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(out.size()));
        out[i] = static_cast<float>(x[from + i] * w);
    }
    return out;
}

}  // namespace se_test
