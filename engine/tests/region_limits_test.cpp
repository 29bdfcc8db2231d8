// Hostile region records: whatever a caller puts into any field, through
// either door (creating an instrument or replacing a region while it plays),
// the engine renders finite samples within the output ceiling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "busy_stage.h"
#include "orvalis_engine.h"
#include "render_harness.h"
#include "sample_fixtures.h"

using namespace se_test;

namespace {

// A low rate keeps a second of hundreds of hostile voices quick to render.
constexpr int kRate = 16000;
// 1.5 seconds at kRate, longer than the one second that playSecond renders.
constexpr int kFrames = 24000;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// 3e-39 is below the smallest normal float (about 1.2e-38), so it tests a subnormal value next to
// the huge and non-finite ones.
const float kHostileFloats[] = {kNan, kInf, -kInf, kMax, -kMax, 1e20f, -1e20f, 3e-39f, -5000.0f, 5000.0f};
// hostileRegions walks both tables with one index, so this one needs at least as many entries as
// kHostileFloats. The values sit at edges: kIntMax overflows on adding 1, 128 is one past the
// highest MIDI number, and kFrames is one past the last frame index.
const int32_t kHostileInts[] = {kIntMin, kIntMax, kIntMin + 1, kIntMax - 4, -1000, -2, 128, 1000, kFrames, kFrames + 9};

using FloatField = float SeRegion::*;
using IntField = int32_t SeRegion::*;

// The member pointers let hostileRegions and the not-a-number test write any listed field without
// naming it. A field is covered only if its pointer stands in one of the lists, so a new SeRegion
// field has to be added to a family.
struct Family {
    const char *name;
    // Switches on the features that read the family's fields.
    void (*base)(SeRegion &);
    std::vector<FloatField> floats;
    std::vector<IntField> ints;
};

const Family kFamilies[] = {
    {"pitch", [](SeRegion &) {}, {&SeRegion::keytrack, &SeRegion::tune, &SeRegion::transpose}, {&SeRegion::keycenter}},
    {"level and pan",
     [](SeRegion &r) {
         // Controllers 1 to 5 are the ones playSecond moves, and the bases share them out: 1 and 2
         // here, 3 for the filter, 4 and 5 for the conditions and crossfade. A number outside that
         // set would never change during the test.
         r.ccVol = 1;
         r.ccAmp = 2;
         r.xfKeyGain = 1;
     },
     {&SeRegion::volume, &SeRegion::amp, &SeRegion::pan, &SeRegion::veltrack, &SeRegion::ampKeytrack,
      &SeRegion::rtDecay, &SeRegion::ccVolDb, &SeRegion::ccAmpPct},
     {&SeRegion::ccVolIni, &SeRegion::ccAmpIni, &SeRegion::noise, &SeRegion::xfKeyGain, &SeRegion::xfVelGain}},
    {"envelope",
     [](SeRegion &r) {
         // Delay, hold and decay add up to 0.12 s, so with a short attack the envelope reaches its
         // sustain within the first quarter second, before the controllers move and the keys are
         // released.
         r.delay = 0.01f;
         r.hold = 0.01f;
         r.decay = 0.1f;
         r.sustain = 50;
     },
     {&SeRegion::delay, &SeRegion::attack, &SeRegion::hold, &SeRegion::decay, &SeRegion::sustain, &SeRegion::release},
     {}},
    {"filter",
     [](SeRegion &r) {
         r.cutoff = 2000;
         r.resonance = 6;
         r.ccFil = 3;
         r.filKeytrack = 100;
         r.filVeltrack = 1200;
     },
     {&SeRegion::cutoff, &SeRegion::resonance, &SeRegion::filVeltrack, &SeRegion::filKeytrack, &SeRegion::ccFilCents},
     {&SeRegion::filType, &SeRegion::filKeycenter, &SeRegion::ccFilIni}},
    {"modulation",
     [](SeRegion &r) {
         r.pitchLfoFreq = r.ampLfoFreq = r.filLfoFreq = 5;
         r.pitchLfoDepth = 50;
         r.ampLfoDepth = 3;
         r.filLfoDepth = 600;
         r.pegDepth = r.fegDepth = 1200;
         r.pegDecay = r.fegDecay = 0.2f;
         r.pegSustain = r.fegSustain = 50;
         // The filter LFO and filter envelope above need a cut-off to move.
         r.cutoff = 3000;
     },
     {&SeRegion::pitchLfoFreq, &SeRegion::pitchLfoDepth, &SeRegion::pitchLfoDelay, &SeRegion::ampLfoFreq,
      &SeRegion::ampLfoDepth, &SeRegion::ampLfoDelay, &SeRegion::filLfoFreq, &SeRegion::filLfoDepth,
      &SeRegion::filLfoDelay, &SeRegion::pegDepth, &SeRegion::pegAttack, &SeRegion::pegDecay, &SeRegion::pegSustain,
      &SeRegion::pegRelease, &SeRegion::fegDepth, &SeRegion::fegAttack, &SeRegion::fegDecay, &SeRegion::fegSustain,
      &SeRegion::fegRelease},
     {}},
    {"loop and offsets",
     [](SeRegion &r) {
         // The plain loop runs from frame 1000 to 23000, inside the sample at both ends. Spoiling
         // one bound then breaks it against a valid partner: a loopStart of kFrames, 24000, lies
         // past the loopEnd.
         r.loopMode = 2;
         r.loopStart = 1000;
         r.loopEnd = kFrames - 1000;
         r.loopTipo = 2;
     },
     {},
     {&SeRegion::offset, &SeRegion::end, &SeRegion::loopMode, &SeRegion::loopStart, &SeRegion::loopEnd,
      &SeRegion::loopTipo}},
    {"key and controller numbers",
     [](SeRegion &r) {
         r.condCc = 4;
         r.condHi = 127;
         r.xfCc = 5;
         r.xfCcOutLo = r.xfCcOutHi = 127;
         r.pedalLo = 0;
         r.pedalHi = 127;
     },
     {&SeRegion::lorand, &SeRegion::hirand},
     {&SeRegion::lokey,     &SeRegion::hikey,      &SeRegion::lovel,      &SeRegion::hivel,
      &SeRegion::velcurve,  &SeRegion::trigger,    &SeRegion::seqLength,  &SeRegion::seqPosition,
      &SeRegion::group,     &SeRegion::offBy,      &SeRegion::onCC,       &SeRegion::onCCLo,
      &SeRegion::onCCHi,    &SeRegion::pedalLo,    &SeRegion::pedalHi,    &SeRegion::xfInLoKey,
      &SeRegion::xfInHiKey, &SeRegion::xfOutLoKey, &SeRegion::xfOutHiKey, &SeRegion::xfInLoVel,
      &SeRegion::xfInHiVel, &SeRegion::xfOutLoVel, &SeRegion::xfOutHiVel, &SeRegion::condCc,
      &SeRegion::condLo,    &SeRegion::condHi,     &SeRegion::condIni,    &SeRegion::ccVol,
      &SeRegion::ccAmp,     &SeRegion::ccFil,      &SeRegion::xfCc,       &SeRegion::xfCcInLo,
      &SeRegion::xfCcInHi,  &SeRegion::xfCcOutLo,  &SeRegion::xfCcOutHi}},
};

// One region per field and hostile value, each on the family's base, and one
// with every field of the family spoilt at once per value.
std::vector<SeRegion> hostileRegions(const Family &f, const SeRegion &plain) {
    // The result holds 10 * (fields + 1) regions, one round per hostile value. The pitch family
    // has three floats and one integer, so it gives 10 * 5 = 50.
    SeRegion base = plain;
    f.base(base);
    std::vector<SeRegion> out;
    for (size_t v = 0; v < std::size(kHostileFloats); ++v) {
        SeRegion all = base;
        for (FloatField field : f.floats) {
            SeRegion one = base;
            // The value goes into both records: `one` starts again from the base for each field,
            // while `all` gathers the spoilt fields until the round ends.
            one.*field = all.*field = kHostileFloats[v];
            out.push_back(one);
        }
        for (IntField field : f.ints) {
            SeRegion one = base;
            one.*field = all.*field = kHostileInts[v];
            out.push_back(one);
        }
        out.push_back(all);
    }
    return out;
}

// A second of playing: notes across the keyboard and velocities, the pedal
// half and fully down, controllers moving, then releases.
std::vector<float> playSecond() {
    std::vector<float> out;
    auto take = [&](int frames) {
        std::vector<float> part = render(frames, 97);
        out.insert(out.end(), part.begin(), part.end());
    };
    // Sent ahead of the first notes, so regions conditioned on controller 4 see 64 when the keys
    // go down.
    se_cc(SE_LAYER_PIANO, 4, 64, 0);
    for (int note : {60, 0, 127, 61}) se_note_on(SE_LAYER_PIANO, note, note == 0 ? 1 : 100);
    take(kRate / 4);
    for (int cc : {1, 2, 3, 4, 5, 64}) se_cc(SE_LAYER_PIANO, cc, 127, 0);
    se_pedal_nivel(SE_LAYER_PIANO, 0.5f);
    se_note_on(SE_LAYER_PIANO, 72, 127);
    take(kRate / 4);
    // The keys go up while the pedal is still half down; it is lifted only before the last
    // quarter, so releases are rendered both with and without it.
    for (int note : {60, 0, 127, 61, 72}) se_note_off(SE_LAYER_PIANO, note);
    for (int cc : {1, 2, 3, 4, 5, 64}) se_cc(SE_LAYER_PIANO, cc, 0, 127);
    take(kRate / 4);
    se_pedal_nivel(SE_LAYER_PIANO, 0.0f);
    take(kRate / 4);
    return out;
}

class RegionLimits : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine(kRate);
        clearParts();
        se_param(SE_PARAM_PIANO + SE_PART_POLYPHONY, 256);  // every hostile region sounds
        sample_ = makeSine(441, kRate, kFrames, 2);
        ASSERT_GT(sample_, 0);
    }
    void TearDown() override {
        // The parts are emptied before the sample is freed, because their regions refer to it.
        clearParts();
        se_sample_free(sample_);
    }
    // Reads sample_, so it is valid only once SetUp has run. -12 dB is a gain of about 0.25.
    SeRegion plain() const {
        SeRegion r = neutralRegion(sample_, 60);
        r.volume = -12;
        return r;
    }
    int32_t sample_ = 0;
};

TEST_F(RegionLimits, HostileRegionsPlaySafelyThroughBothDoors) {
    // The 123 entries not listed are zero. Both instruments get this table, so the plain regions
    // play with a hostile curve too.
    const float curve[128] = {kNan, kInf, -kInf, kMax, -1.0f};
    for (const Family &f : kFamilies) {
        std::vector<SeRegion> hostile = hostileRegions(f, plain());
        const int32_t count = static_cast<int32_t>(hostile.size());
        const int32_t created = se_inst_create(hostile.data(), count, curve, 1);
        ASSERT_GT(created, 0) << f.name;
        se_slot(SE_PART_PIANO, created);
        expectSafeOutput(playSecond(), std::string(f.name) + ", created");
        se_panic(1);
        render(4800);

        // Plain regions sounding, then replaced by the hostile ones.
        std::vector<SeRegion> plains(hostile.size(), plain());
        for (SeRegion &r : plains) f.base(r);
        const int32_t replaced = se_inst_create(plains.data(), count, curve, 1);
        ASSERT_GT(replaced, 0) << f.name;
        se_slot(SE_PART_PIANO, replaced);
        se_note_on(SE_LAYER_PIANO, 60, 100);
        // 960 frames, 60 ms at kRate, get the note sounding; without them the replacement would
        // reach no playing voice.
        render(960);
        // A return of 1 means the record was taken: hostile values are not a reason to refuse it.
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(se_inst_regiao(replaced, i, &hostile[i]), 1);
        expectSafeOutput(playSecond(), std::string(f.name) + ", replaced");
        clearParts();
        render(4800);
        clearParts();
    }
}

// A field that is not a number plays as if it held its neutral value.
TEST_F(RegionLimits, NotANumberPlaysAsTheNeutralValue) {
    const SeRegion neutral = neutralRegion(sample_, 60);
    // From a fresh engine each time, on the sample layer (no key noise).
    auto play = [&](const SeRegion &r) {
        // Equal starting state is what makes a byte comparison between two runs possible. sample_
        // comes from SetUp and has to outlive this restart.
        freshEngine(kRate);
        clearParts();
        se_param(SE_PARAM_SAMPLE + SE_STRIP_ON, 1);
        slotRegions(SE_PART_SAMPLE, {r});
        // Key 64 is four semitones above the root of 60, so key tracking has an effect on the
        // result.
        se_note_on(SE_LAYER_SAMPLE, 64, 90);
        std::vector<float> out = render(2400);
        se_note_off(SE_LAYER_SAMPLE, 64);
        std::vector<float> tail = render(2400);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const std::vector<float> expected = play(neutral);
    // Without this check, two silent outputs would compare equal and prove nothing.
    ASSERT_GT(peak(expected), 0.01);
    for (const Family &f : kFamilies) {
        for (FloatField field : f.floats) {
            SeRegion r = neutral;
            // The family's base is not applied here, since the expected sound is that of the
            // wholly neutral region.
            r.*field = kNan;
            const std::vector<float> out = play(r);
            // The sizes must agree first, or memcmp could read past the end of the shorter buffer.
            ASSERT_EQ(out.size(), expected.size());
            EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0) << f.name;
        }
    }
}

}  // namespace

// The instrument-wide volume, tune and pan are held like the region's: any
// value plays safely, and one that is not a number plays as 0.
TEST_F(RegionLimits, InstrumentSettingsFromAnyCaller) {
    auto play = [&](float value) {
        freshEngine(kRate);
        clearParts();
        se_param(SE_PARAM_SAMPLE + SE_STRIP_ON, 1);
        const int32_t id = slotRegions(SE_PART_SAMPLE, {plain()});
        // One value goes into all three settings, so each run spoils volume, tune and pan
        // together.
        se_inst_global(id, 0, value, value, value);
        se_note_on(SE_LAYER_SAMPLE, 64, 90);
        return render(4800);
    };
    const std::vector<float> neutral = play(0);
    ASSERT_GT(peak(neutral), 0.01);
    for (float value : kHostileFloats) expectSafeOutput(play(value), "instrument setting " + std::to_string(value));
    const std::vector<float> nan = play(kNan);
    // The loop above asks only for safe output from a NaN; this asks for the very bytes that 0
    // gives.
    EXPECT_EQ(std::memcmp(nan.data(), neutral.data(), nan.size() * sizeof(float)), 0);
}
