// Parameter ids: where every listed id lands with which converted value, that
// nothing else is accepted, and what the organ and synth ids change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "busy_stage.h"
#include "layer_render.h"
#include "organ.h"
#include "organ_state.h"
#include "params.h"
#include "render_harness.h"
#include "sampler.h"
#include "synth.h"
#include "synth_state.h"

using namespace se;
using namespace se_test;

namespace {

// Expected action for one sampler part, with the value already converted as the router should
// deliver it.
ParamAction part(int p, PartSetting s, float v) { return {ParamTarget::Part, p, static_cast<int>(s), v}; }
ParamAction strip(int s, int i, float v) { return {ParamTarget::Strip, s, i, v}; }
// For targets that take the id as it came: unit is 0 and the setting is the full parameter id, not
// an offset.
ParamAction to(ParamTarget t, int id, float v) { return {t, 0, id, v}; }

struct RouteCase {
    int id;
    float value;
    // The actions are compared one by one, so their order here must match the router's.
    std::vector<ParamAction> expected;
};

// One row per listed id (plus a few conversion edges); the value is chosen so
// the row's conversion shows.
std::vector<RouteCase> routeCases() {
    std::vector<RouteCase> c = {
        {0, -7.5f, {to(ParamTarget::Master, 0, -7.5f)}},
        {1, 133.0f, {to(ParamTarget::Master, 1, 133.0f)}},
    };
    for (int layer = 1; layer <= 4; ++layer) {
        int s = layer - 1, b = 100 * layer;
        // Each layer owns a block of 100 ids and its strip is numbered from 0, so 306 is item 6 of
        // strip 2. Item 5 is missing because it goes to sampler parts instead, in the rows that
        // follow.
        for (int i : {0, 1, 2, 3, 4, 6}) c.push_back({b + i, 0.7f, {strip(s, i, 0.7f)}});
    }
    // Sustain becomes a switch, 0.9 giving 1 and 0.2 giving 0. The piano's id reaches part 0 and
    // the sample layer's reaches part 1.
    c.push_back({105, 0.9f, {part(0, PartSetting::Sus, 1.0f)}});
    c.push_back({405, 0.2f, {part(1, PartSetting::Sus, 0.0f)}});
    // One id may produce several actions. The organ receives the raw 0.9 for its own voices while
    // part 4 receives the switch value; id 305 does the same for the synth and its two parts, 2
    // and 3.
    c.push_back({205, 0.9f, {to(ParamTarget::Organ, 205, 0.9f), part(4, PartSetting::Sus, 1.0f)}});
    c.push_back(
        {305,
         0.9f,
         {to(ParamTarget::Synth, 305, 0.9f), part(2, PartSetting::Sus, 1.0f), part(3, PartSetting::Sus, 1.0f)}});
    // Parts 0 and 1 share one layout, based at 100 and 400. Choices and counts lose their fraction
    // (2.9 becomes 2, 100.5 becomes 100), a switch becomes 0 or 1, and the continuous settings
    // pass unchanged.
    for (int p = 0; p <= 1; ++p) {
        int b = p == 0 ? 100 : 400;
        c.push_back({b + 10, 0.3f, {part(p, PartSetting::Release, 0.3f)}});
        c.push_back({b + 11, -12.0f, {part(p, PartSetting::Detune, -12.0f)}});
        c.push_back({b + 12, 2.9f, {part(p, PartSetting::Dyn, 2.0f)}});
        c.push_back({b + 13, 0.51f, {part(p, PartSetting::Soft, 1.0f)}});
        c.push_back({b + 14, -60.0f, {part(p, PartSetting::Noise, -60.0f)}});
        c.push_back({b + 15, 80.0f, {part(p, PartSetting::Veltrack, 80.0f)}});
        c.push_back({b + 16, 0.02f, {part(p, PartSetting::Offset, 0.02f)}});
        c.push_back({b + 17, 40.0f, {part(p, PartSetting::Vibrato, 40.0f)}});
        c.push_back({b + 18, 1.9f, {part(p, PartSetting::Filter, 1.0f)}});
        c.push_back({b + 19, 2500.0f, {part(p, PartSetting::Cutoff, 2500.0f)}});
        c.push_back({b + 20, 100.5f, {part(p, PartSetting::Polyphony, 100.0f)}});
    }
    // The filter choice is held to 0..2 from both sides, here 7 to 2 and -3 to 0.
    c.push_back({118, 7.0f, {part(0, PartSetting::Filter, 2.0f)}});
    c.push_back({418, -3.0f, {part(1, PartSetting::Filter, 0.0f)}});
    // Polyphony is held to 4..256, so 1000 becomes 256 and 2 becomes 4.
    c.push_back({120, 1000.0f, {part(0, PartSetting::Polyphony, 256.0f)}});
    c.push_back({120, 2.0f, {part(0, PartSetting::Polyphony, 4.0f)}});
    // 3e9 does not fit a 32-bit int, and converting such a float is undefined in C++. The limit
    // therefore has to be applied before the conversion.
    c.push_back({420, 3e9f, {part(1, PartSetting::Polyphony, 256.0f)}});
    for (int id = 121; id <= 125; ++id) c.push_back({id, 1.5f, {to(ParamTarget::PianoFx, id, 1.5f)}});
    // The organ's own ids arrive raw, since the organ does its own rounding and limiting; 227 and
    // 228 belong to part 4 and are converted here.
    for (int id = 210; id <= 226; ++id) c.push_back({id, 6.5f, {to(ParamTarget::Organ, id, 6.5f)}});
    c.push_back({227, 0.8f, {part(4, PartSetting::Release, 0.8f)}});
    c.push_back({228, 3.0f, {part(4, PartSetting::Polyphony, 4.0f)}});
    for (int id = 310; id <= 326; ++id) c.push_back({id, 6.5f, {to(ParamTarget::Synth, id, 6.5f)}});
    for (int id = 330; id <= 334; ++id) c.push_back({id, 6.5f, {to(ParamTarget::Synth, id, 6.5f)}});
    c.push_back({335, 1.2f, {part(2, PartSetting::Release, 1.2f)}});
    c.push_back({336, 1.3f, {part(3, PartSetting::Release, 1.3f)}});
    // Transpose drops the fraction toward zero: -12.7 gives -12, where rounding down would give
    // -13.
    c.push_back({337, -12.7f, {part(2, PartSetting::Transpose, -12.0f)}});
    c.push_back({338, 24.2f, {part(3, PartSetting::Transpose, 24.0f)}});
    // A single polyphony id serves both synth parts, and each gets the limited value.
    c.push_back({339, 300.0f, {part(2, PartSetting::Polyphony, 256.0f), part(3, PartSetting::Polyphony, 256.0f)}});
    // The gaps between these ids matter: the test of unlisted ids takes this table as the complete
    // list, so a new id needs a row here.
    for (int id : {500, 501, 502, 503, 510, 511, 512, 513, 514, 515, 520, 521, 522, 523, 524,
                   530, 531, 532, 540, 541, 542, 543, 544, 550, 551, 552, 553, 554, 555, 556})
        c.push_back({id, 3.5f, {to(ParamTarget::Effects, id, 3.5f)}});
    c.push_back({600, -9.0f, {to(ParamTarget::Pad, 600, -9.0f)}});
    c.push_back({601, 1.5f, {part(5, PartSetting::Release, 1.5f)}});
    // A negative fade time is passed on as it is; routing sets no limit for the pad's own ids.
    c.push_back({602, -1.0f, {to(ParamTarget::Pad, 602, -1.0f)}});
    c.push_back({603, 1.0f, {to(ParamTarget::Pad, 603, 1.0f)}});
    c.push_back({604, 64.9f, {part(5, PartSetting::Polyphony, 64.0f)}});
    c.push_back({605, 0.6f, {to(ParamTarget::Pad, 605, 0.6f)}});
    return c;
}

}  // namespace

TEST(ParamRouting, EveryListedIdReachesItsSettingConverted) {
    for (const RouteCase &c : routeCases()) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " value " << c.value);
        ParamRoute r = routeParam(c.id, c.value);
        // This has to stop the test on a mismatch, because the loop below uses the router's count
        // to index the expected list.
        ASSERT_EQ(r.count, static_cast<int>(c.expected.size()));
        for (int k = 0; k < r.count; ++k) {
            EXPECT_EQ(r.actions[k].target, c.expected[k].target);
            EXPECT_EQ(r.actions[k].unit, c.expected[k].unit);
            EXPECT_EQ(r.actions[k].setting, c.expected[k].setting);
            // Exact equality is intended: the values are either passed through or converted to
            // small whole numbers that a float holds exactly.
            EXPECT_EQ(r.actions[k].value, c.expected[k].value);
        }
    }
}

TEST(ParamRouting, UnlistedIdsAndNonFiniteValuesGoNowhere) {
    // The set merges repeated ids, such as the three rows for 120.
    std::set<int> listed;
    for (const RouteCase &c : routeCases()) listed.insert(c.id);
    // Checks both directions: a listed id must produce an action and an unlisted one must not,
    // including the gaps inside each block.
    for (int id = -1000; id <= 1000; ++id)
        EXPECT_EQ(routeParam(id, 1.0f).count > 0, listed.count(id) > 0) << "id " << id;
    for (int id : {INT32_MIN, INT32_MAX, 100000, -100}) EXPECT_EQ(routeParam(id, 1.0f).count, 0);
    // NaN compares false with everything, so it could slip through a limit made of comparisons.
    // Such values must be refused before conversion, for each listed id.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        for (int id : listed) EXPECT_EQ(routeParam(id, bad).count, 0) << "id " << id;
}

// The organ's and the synth's own ids, applied through the event ring.
TEST(LayerParams, EachOrganAndSynthIdChangesItsSetting) {
    struct Case {
        int id;
        float value;
        // A plain function pointer is enough because the lambdas capture nothing and read the
        // global organ and synth state.
        bool (*check)();
    };
    // The edge rows fix how bad values are treated. Switches turn on above 0.5, so 0.5 itself is
    // off. Rotary mode drops its fraction and is held to 0..2, and the filter type to 0..3. The
    // wave differs: -1 selects 3, not 0. Synth polyphony is held to 4..64.
    const Case cases[] = {
        {210, 3.0f, [] { return gOrgan.drawbars[0] == 3.0f; }},
        {214, 7.5f, [] { return gOrgan.drawbars[4] == 7.5f; }},
        {218, 1.0f, [] { return gOrgan.drawbars[8] == 1.0f; }},
        {219, 0.5f, [] { return !gOrgan.perc; }},
        {219, 0.51f, [] { return gOrgan.perc; }},
        {220, 1.0f, [] { return gOrgan.percSoft; }},
        {221, 0.0f, [] { return !gOrgan.percFast; }},
        {222, 1.0f, [] { return gOrgan.perc3; }},
        {223, 7.0f, [] { return gOrgan.rotary == 2 && gOrgan.hornTarget == 6.7f && gOrgan.drumTarget == 5.7f; }},
        {223, 1.9f, [] { return gOrgan.rotary == 1 && gOrgan.hornTarget == 0.8f && gOrgan.drumTarget == 0.67f; }},
        {223, -3.0f, [] { return gOrgan.rotary == 0 && gOrgan.hornTarget == 0.0f && gOrgan.drumTarget == 0.0f; }},
        {224, 10.0f,
         [] {
             // Gain rises and makeup falls with drive: at 10 they are 10^0.8 = 6.31 and 10^-0.45 =
             // 0.355. The default drive of 4 fits the same exponents, 10^0.32 = 2.0893 and
             // 10^-0.18 = 0.6607.
             return gOrgan.drive == 10.0f && std::fabs(gOrgan.driveGain - std::pow(10.0f, 0.8f)) < 1e-5f &&
                    std::fabs(gOrgan.driveMakeup - std::pow(10.0f, -0.45f)) < 1e-6f;
         }},
        {225, 0.8f, [] { return gOrgan.click == 0.8f; }},
        {205, 1.0f, [] { return gOrgan.pedalEnabled; }},
        {305, 0.0f, [] { return !gSynth.pedalEnabled; }},
        {310, 2.7f, [] { return gSynth.wave == 2 && gSynth.tablesDirty; }},
        {310, 9.0f, [] { return gSynth.wave == 3; }},
        {310, -1.0f, [] { return gSynth.wave == 3; }},
        {311, 15.0f, [] { return gSynth.detune == 15.0f; }},
        {312, 6.0f, [] { return gSynth.lfoRate == 6.0f; }},
        {313, 30.0f, [] { return gSynth.lfoDepth == 30.0f; }},
        {314, 80.0f, [] { return gSynth.shape == 80.0f && gSynth.tablesDirty; }},
        {315, 250.0f, [] { return gSynth.glide == 250.0f; }},
        {316, 2.0f, [] { return gSynth.filterType == 2; }},
        {316, 9.0f, [] { return gSynth.filterType == 3; }},
        {316, -4.0f, [] { return gSynth.filterType == 0; }},
        {317, 900.0f, [] { return gSynth.cutoff == 900.0f; }},
        {318, 7.0f, [] { return gSynth.res == 7.0f; }},
        {319, 20.0f,
         [] {
             // The synth's drive acts as plain decibels on the gain, 20 giving a factor of 10,
             // while the makeup takes back 11 dB of it.
             return gSynth.drive == 20.0f && std::fabs(gSynth.driveGain - 10.0f) < 1e-4f &&
                    std::fabs(gSynth.driveMakeup - std::pow(10.0f, -0.55f)) < 1e-6f;
         }},
        {320, 60.0f, [] { return gSynth.fenv == 60.0f; }},
        {321, 5.0f, [] { return gSynth.attack == 5.0f; }},
        {322, 800.0f, [] { return gSynth.decay == 800.0f; }},
        {323, 40.0f, [] { return gSynth.sustain == 40.0f; }},
        {324, 90.0f, [] { return gSynth.release == 90.0f; }},
        {325, 50.0f, [] { return gSynth.velSens == 50.0f; }},
        {326, 100.0f, [] { return gSynth.polyphony == 64; }},
        {326, 1.0f, [] { return gSynth.polyphony == 4; }},
        {330, 0.0f, [] { return !synthOscillatorsOn(); }},
        {331, 1.0f, [] { return synthLayerOn(0) && !synthLayerOn(1); }},
        {332, -6.0f,
         [] { return gSynth.layerVol[0] == -6.0f && std::fabs(gSynth.layerTarget[0] - 0.501187f) < 1e-5f; }},
        {333, 1.0f, [] { return synthLayerOn(1) && !synthLayerOn(0); }},
        {334, 6.0f, [] { return gSynth.layerVol[1] == 6.0f && std::fabs(gSynth.layerTarget[1] - 1.995262f) < 1e-5f; }},
    };
    for (const Case &c : cases) {
        // Starting from the defaults for each row keeps one setting from satisfying the check of
        // another.
        freshEngine();
        se_param(c.id, c.value);
        // Rendering the organ applies the synth's events too, so one call serves both groups of
        // ids.
        renderLayer(Layer::Organ, 0);  // applies the event
        EXPECT_TRUE(c.check()) << "id " << c.id << " value " << c.value;
    }
}

TEST(OrganParams, DefaultsAndIgnoredValues) {
    freshEngine();
    const float drawbars[kDrawbars] = {8, 8, 8, 0, 0, 0, 0, 0, 0};
    for (int d = 0; d < kDrawbars; ++d) EXPECT_EQ(gOrgan.drawbars[d], drawbars[d]);
    EXPECT_TRUE(gOrgan.perc && gOrgan.percFast && !gOrgan.percSoft && !gOrgan.perc3);
    EXPECT_EQ(gOrgan.rotary, 2);
    // The rotors start at their fast speeds, with no spin-up, which the rotary tests rely on.
    EXPECT_EQ(gOrgan.hornSpeed, 6.7f);
    EXPECT_EQ(gOrgan.drumSpeed, 5.7f);
    EXPECT_NEAR(gOrgan.driveGain, 2.0893f, 1e-4);
    EXPECT_NEAR(gOrgan.driveMakeup, 0.66069f, 1e-5);
    EXPECT_EQ(gOrgan.click, 0.5f);
    EXPECT_FALSE(gOrgan.pedalEnabled);

    se_param(210, std::numeric_limits<float>::quiet_NaN());
    se_param(224, std::numeric_limits<float>::infinity());
    se_afinacao(1, std::numeric_limits<float>::quiet_NaN());
    // The refused values must leave the defaults standing. A pitch ratio of 1 means a tuning of 0
    // cents.
    renderLayer(Layer::Organ, 0);
    EXPECT_EQ(gOrgan.drawbars[0], 8.0f);
    EXPECT_EQ(gOrgan.drive, 4.0f);
    EXPECT_EQ(gOrgan.pitchRatio, 1.0f);
}

TEST(OrganParams, DrawbarBurstRebuildsOnceBeforeTheNextSubBlock) {
    freshEngine();
    for (int id = 210; id <= 218; ++id) se_param(id, 8.0f);
    renderLayer(Layer::Organ, 0);
    // A render of no frames applies the nine events but only marks the tables as stale. The first
    // real frame rebuilds them, so a burst of drawbar moves costs one rebuild.
    EXPECT_TRUE(gOrgan.tablesDirty);
    renderLayer(Layer::Organ, 1);
    EXPECT_FALSE(gOrgan.tablesDirty);
    // Table 0 now holds all nine drawbars at full level: the peak of nine sines.
    float top = 0;
    for (float v : gOrgan.tables[0]) top = std::fmax(top, std::fabs(v));
    EXPECT_GT(top, 3.0f);
}

TEST(OrganParams, SampleModeSendsNotesToPart4AndSurvivesReset) {
    freshEngine();
    se_param(226, 1.0f);
    se_note_on(1, 60, 100);
    renderLayer(Layer::Organ, 32);
    // In sample mode the key takes none of the organ's own voices, which is how the test sees that
    // the note went elsewhere.
    EXPECT_EQ(organActiveVoices(), 0);
    se_shutdown();
    // The mode was set before the shutdown and must still hold after the new start. Switching it
    // off then brings back a tonewheel voice, showing that the mode alone held it back.
    se_init(48000, 0, 1);
    EXPECT_TRUE(organSampleMode());
    se_param(226, 0.0f);
    se_note_on(1, 60, 100);
    renderLayer(Layer::Organ, 32);
    EXPECT_EQ(organActiveVoices(), 1);
}

TEST(SynthParams, DefaultsAndIgnoredValues) {
    freshEngine();
    EXPECT_EQ(gSynth.wave, 0);
    EXPECT_EQ(gSynth.filterType, 0);
    EXPECT_EQ(gSynth.detune, 8.0f);
    EXPECT_EQ(gSynth.lfoRate, 4.2f);
    EXPECT_EQ(gSynth.lfoDepth, 6.0f);
    EXPECT_EQ(gSynth.shape, 24.0f);
    EXPECT_EQ(gSynth.glide, 32.0f);
    EXPECT_EQ(gSynth.cutoff, 1480.0f);
    // The smoothed cutoff starts at its target, so the first note does not open with a filter
    // sweep.
    EXPECT_EQ(gSynth.cutoffSmoothed, 1480.0f);
    EXPECT_EQ(gSynth.res, 4.8f);
    // 1.41254 is 10^(3/20), a drive of 3 dB.
    EXPECT_NEAR(gSynth.driveGain, 1.41254f, 1e-5);
    EXPECT_NEAR(gSynth.driveMakeup, 0.82699f, 1e-5);
    EXPECT_EQ(gSynth.fenv, 35.0f);
    EXPECT_EQ(gSynth.attack, 12.0f);
    EXPECT_EQ(gSynth.decay, 350.0f);
    EXPECT_EQ(gSynth.sustain, 70.0f);
    EXPECT_EQ(gSynth.release, 520.0f);
    EXPECT_EQ(gSynth.velSens, 100.0f);
    EXPECT_TRUE(gSynth.pedalEnabled);
    EXPECT_EQ(gSynth.polyphony, 16);
    EXPECT_TRUE(gSynth.osc && !gSynth.layerOn[0] && !gSynth.layerOn[1]);
    EXPECT_EQ(gSynth.layerTarget[0], 1.0f);
    EXPECT_EQ(gSynth.layerTarget[1], 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    se_param(317, nan);
    se_afinacao(2, nan);
    // A NaN wheel position must leave both wheel effects, cutoff and vibrato, at 0.
    se_roda(5, nan);
    renderLayer(Layer::Synth, 0);
    EXPECT_EQ(gSynth.cutoff, 1480.0f);
    EXPECT_EQ(gSynth.tuningCents, 0.0f);
    EXPECT_EQ(gSynth.wheelCutoff, 0.0f);
    EXPECT_EQ(gSynth.wheelVibrato, 0.0f);
}

// Settings, tunings, wheel positions and velocities far outside the app's
// ranges keep the output finite.
TEST(LayerParams, ExtremeValuesNeverMakeNaN) {
    struct Case {
        int id;
        float value;
    };
    const Case cases[] = {{224, 1e30f},  {224, -1e30f}, {210, 3e38f},  {225, 3e38f}, {225, -3e38f}, {319, 1e30f},
                          {319, -1e30f}, {313, 3e38f},  {312, -3e38f}, {311, 3e38f}, {317, 0.0f},   {318, -3e38f},
                          {320, -3e38f}, {323, 3e38f},  {325, 3e38f},  {321, -5.0f}};
    for (const Case &c : cases) {
        freshEngine();
        se_param(c.id, c.value);
        // A second extreme is added to each row: 3e38 is near the largest float, about 3.4e38, so
        // merely doubling it gives infinity, and infinity minus infinity gives NaN.
        se_param(211, 3e38f);
        for (int layer : {1, 2}) {
            // The organ is tuned absurdly low and the synth absurdly high, to reach both ends
            // where a pitch ratio could become 0 or infinite.
            se_afinacao(layer, layer == 1 ? -1e30f : 1e30f);
            se_note_on(layer, 60, 127);
            // The top key together with a negative velocity, outside the 0 to 127 range of MIDI.
            se_note_on(layer, 127, -40);
        }
        se_roda(7, 1e30f);
        for (Layer layer : {Layer::Organ, Layer::Synth}) {
            // Both layers are rendered for each row, so a setting of one layer is also checked for
            // its effect on the other.
            std::vector<float> x = renderLayer(layer, 256);
            for (float v : x) ASSERT_TRUE(std::isfinite(v)) << "id " << c.id << " value " << c.value;
        }
    }
}

// Gain and level settings far outside the app's ranges, on a stage with
// everything at work: every sample stays finite and within the output ceiling.
TEST(MasterParams, GainSettingsAtAnyValueKeepTheOutputSafe) {
    const int ids[] = {SE_PARAM_MASTER_VOLUME,
                       SE_PARAM_PIANO + SE_STRIP_LEVEL,
                       SE_PARAM_ORGAN + SE_STRIP_LEVEL,
                       SE_PARAM_SYNTH + SE_STRIP_LEVEL,
                       SE_PARAM_SAMPLE + SE_STRIP_LEVEL,
                       SE_PARAM_PIANO + SE_PART_NOISE,
                       SE_PARAM_SYNTH_LA_VOL,
                       SE_PARAM_SYNTH_LB_VOL,
                       SE_PARAM_ORGAN_DRIVE,
                       SE_PARAM_SYNTH_DRIVE,
                       SE_PARAM_AMP_DRIVE,
                       SE_PARAM_AMP_BASS,
                       SE_PARAM_AMP_MID,
                       SE_PARAM_AMP_TREBLE,
                       SE_PARAM_COMP_THR,
                       SE_PARAM_EQ_LOW,
                       SE_PARAM_EQ_LMID,
                       SE_PARAM_EQ_HMID,
                       SE_PARAM_EQ_HIGH,
                       SE_PARAM_PAD_VOLUME};
    // A level in decibels turns infinite at the positive end, as 10^(x/20) overflows, and becomes
    // silence at the negative end.
    const float max = std::numeric_limits<float>::max();
    for (int id : ids) {
        for (float value : {max, -max}) {
            // A new stage for each value, so that an extreme setting does not carry over into the
            // next round.
            BusyStage stage;
            se_param(id, value);
            // The key is struck after the change, so new notes as well as those already sounding
            // meet the extreme value.
            stage.play(60, 100);
            stage.renderSafely(1024, "id " + std::to_string(id) + " value " + std::to_string(value));
        }
    }
}
