/*
 * Sets up a heavily loaded engine for tests and checks what it renders. The constructor resets the
 * engine, builds one sample and a three-region instrument, puts that on the parts, then sets
 * switches and voice limits. Tests follow with play and renderSafely, and the destructor silences
 * the engine before freeing the sample. The engine calls take no handle, so two stages alive at
 * once would disturb each other.
 */
#include "busy_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx/output.h"
#include "orvalis_engine.h"
#include "render_harness.h"
#include "sample_fixtures.h"

namespace se_test {

namespace {

// The second and third regions wait for more than a note-on: a test must also send note-offs and
// controller 64, which play does not do.
std::vector<SeRegion> busyRegions(int32_t sample) {
    SeRegion r = neutralRegion(sample, 60);
    r.loopMode = 2;
    r.loopStart = 1000;
    r.loopEnd = 40000;
    r.loopTipo = 2;
    r.cutoff = 3000;
    r.resonance = 6;
    r.ccFil = 74;
    r.ccFilCents = 1200;
    r.ccVol = 7;
    r.ccVolDb = -12;
    r.xfCc = 1;
    r.xfCcOutLo = r.xfCcOutHi = 127;
    r.pitchLfoFreq = r.ampLfoFreq = r.filLfoFreq = 5;
    r.pitchLfoDepth = 20;
    r.ampLfoDepth = 2;
    r.filLfoDepth = 300;
    r.pegDepth = r.fegDepth = 600;
    r.pegDecay = r.fegDecay = 0.3f;
    r.pegSustain = r.fegSustain = 30;
    r.decay = 0.5f;
    r.sustain = 60;
    SeRegion release = neutralRegion(sample, 60);
    release.trigger = 1;
    release.noise = 1;
    release.rtDecay = 3;
    SeRegion pedalNoise = neutralRegion(sample, 60);
    // Controller 64 is the MIDI sustain pedal; the upper bound of 10 keeps this noise to the
    // pedal's released end.
    pedalNoise.onCC = 64;
    pedalNoise.onCCHi = 10;
    pedalNoise.noise = 1;
    return {r, release, pedalNoise};
}

}  // namespace

BusyStage::BusyStage(int rate) {
    freshEngine(rate);
    clearParts();
    sample = makeSine(440, rate, rate, 2);
    std::vector<SeRegion> regions = busyRegions(sample);
    instrument = se_inst_create(regions.data(), static_cast<int32_t>(regions.size()), nullptr, 0);
    for (int part = SE_PART_PIANO; part <= SE_PART_PAD; ++part) se_slot(part, instrument);
    const int on[] = {SE_PARAM_PIANO + SE_STRIP_ON,
                      SE_PARAM_ORGAN + SE_STRIP_ON,
                      SE_PARAM_SYNTH + SE_STRIP_ON,
                      SE_PARAM_SYNTH_OSC,
                      SE_PARAM_SYNTH_LA_ON,
                      SE_PARAM_SYNTH_LB_ON,
                      SE_PARAM_SAMPLE + SE_STRIP_ON,
                      SE_PARAM_PAD_ON,
                      SE_PARAM_FX1_ON,
                      SE_PARAM_FX2_ON,
                      SE_PARAM_AMP_ON,
                      SE_PARAM_COMP_ON,
                      SE_PARAM_REV_ON,
                      SE_PARAM_REV_CHORALE,
                      SE_PARAM_EQ_ON,
                      SE_PARAM_ORGAN_PERC};
    for (int id : on) se_param(id, 1);
    se_param(SE_PARAM_PIANO_RESON, 60);
    se_param(SE_PARAM_PIANO_LID, 2);
    se_param(SE_PARAM_PIANO + SE_PART_NOISE, -20);
    se_param(SE_PARAM_ORGAN_ROTARY, 2);
    const int polyphonies[] = {SE_PARAM_PIANO + SE_PART_POLYPHONY,
                               SE_PARAM_SAMPLE + SE_PART_POLYPHONY,
                               SE_PARAM_ORGAN_POLYPHONY,
                               SE_PARAM_SYNTH_LAYERS_POLYPHONY,
                               SE_PARAM_PAD_POLYPHONY,
                               SE_PARAM_SYNTH_POLYPHONY};
    // With four voices per limit, a fifth note held on the same part already exceeds it.
    for (int id : polyphonies) se_param(id, 4);
}

// The panic is a queued event, so frames must be rendered for it to take effect before the sample
// is freed. EXPECT is required here because ASSERT returns from the function, which a destructor
// does not allow.
BusyStage::~BusyStage() {
    clearParts();
    se_panic(1);
    render(4800);
    clearParts();
    EXPECT_EQ(se_sample_free(sample), 1);
}

void BusyStage::play(int note, int velocity) const {
    for (int layer = SE_LAYER_PIANO; layer <= SE_LAYER_PAD; ++layer) se_note_on(layer, note, velocity);
}

void BusyStage::renderSafely(int frames, const std::string &what) const {
    expectSafeOutput(render(frames, frames), what);
}

// ASSERT stops at the first bad sample, avoiding thousands of reports, but leaves only this
// function: the calling test runs on.
void expectSafeOutput(const std::vector<float> &out, const std::string &what) {
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[i])) << what << ", sample " << i;
        ASSERT_LE(std::fabs(out[i]), se::kOutputCeiling + 1e-6f) << what << ", sample " << i;
    }
}

}  // namespace se_test
