// The organ and synth layers as a whole: their way to the engine's output and
// their sustain pedal, a plain switch at 0.5 that holds released keys only
// while the layer's pedal setting is on.
#include <gtest/gtest.h>

#include <vector>

#include "layer_render.h"
#include "organ.h"
#include "render_harness.h"
#include "synth.h"

using namespace se_test;

TEST(LayerPedal, HoldsReleasedKeysOnlyWhenEnabled) {
    struct Case {
        const char *name;
        int layer;
        int susId;
        Layer render;
        int (*voices)();
    };
    const Case cases[] = {
        {"organ", 1, 205, Layer::Organ, se::organActiveVoices},
        {"synth", 2, 305, Layer::Synth, se::synthActiveVoices},
    };
    for (const Case &c : cases) {
        for (bool enabled : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << " pedal enabled " << enabled);
            freshEngine();
            se_param(324, 10);  // synth release 10 ms; the organ fades in 12 ms
            se_param(c.susId, enabled ? 1 : 0);
            se_pedal_nivel(c.layer, 0.5f);  // down at 0.5 exactly
            se_note_on(c.layer, 60, 100);
            renderLayer(c.render, 2400);
            se_note_off(c.layer, 60);
            renderLayer(c.render, 9600);
            EXPECT_EQ(c.voices(), enabled ? 1 : 0);
            se_pedal_nivel(c.layer, 0.49f);
            renderLayer(c.render, 9600);
            EXPECT_EQ(c.voices(), 0);
        }
    }
}

TEST(LayerOutput, OrganAndSynthReachTheOutputThroughTheirStrips) {
    struct Case {
        const char *name;
        int layer;
        int onId;
    };
    const Case cases[] = {{"organ", 1, 200}, {"synth", 2, 300}};
    for (const Case &c : cases) {
        for (bool on : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << " strip on " << on);
            freshEngine();
            se_param(c.onId, on ? 1 : 0);
            se_note_on(c.layer, 60, 100);
            std::vector<float> out = render(9600);
            double level = rms(channel(out, 0), 2400);
            if (on) {
                EXPECT_GT(level, 0.01);
            } else {
                EXPECT_LT(level, 1e-6);
            }
        }
    }
}
