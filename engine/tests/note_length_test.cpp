// No note is lost: a note whose note-off reaches the engine before it has
// sounded (in the same block as its note-on, or in the next one) still sounds
// at its pitch for its attack and at least 10 ms, on every engine part, and
// then goes into its release and ends.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "layers.h"
#include "render_harness.h"
#include "sample_fixtures.h"

using namespace se_test;

namespace {

constexpr int kRate = 48000;
constexpr int kNote = 69;
constexpr double kA4 = 440.0;
constexpr int kTenMs = kRate / 100;
constexpr double kPitchTolerance = 2.0;
// The rotary horn's delay swings the organ's pitch by up to 3%.
constexpr double kRotaryDoppler = 0.03 * kA4;

struct Part {
    const char *name;
    int layer;
    double pitchTolerance;  // Hz
    // Sets the part up to play a 440 Hz sine at kNote; sample is a 440 Hz sine.
    std::function<void(int32_t sample)> setUp;
};

void onSampler(int part, int32_t sample, float attack = 0) {
    SeRegion r = neutralRegion(sample, kNote);
    r.attack = attack;
    ASSERT_GT(slotRegions(part, {r}), 0);
}

// The synth with one pure sine oscillator: FM with no modulation, no detune.
void pureSynth() {
    se_param(SE_PARAM_SYNTH + SE_STRIP_ON, 1);
    se_param(SE_PARAM_SYNTH_WAVE, 2);
    se_param(SE_PARAM_SYNTH_SHAPE, 0);
    se_param(SE_PARAM_SYNTH_DETUNE, 0);
    se_param(SE_PARAM_SYNTH_LFODEPTH, 0);
    se_param(SE_PARAM_SYNTH_CUTOFF, 12000);
}

const std::vector<Part> &parts() {
    static const std::vector<Part> all = {
        {"piano", SE_LAYER_PIANO, kPitchTolerance, [](int32_t s) { onSampler(SE_PART_PIANO, s); }},
        {"sample", SE_LAYER_SAMPLE, kPitchTolerance,
         [](int32_t s) {
             se_param(SE_PARAM_SAMPLE + SE_STRIP_ON, 1);
             onSampler(SE_PART_SAMPLE, s);
         }},
        {"synth oscillators", SE_LAYER_SYNTH, kPitchTolerance, [](int32_t) { pureSynth(); }},
        {"synth layer A", SE_LAYER_SYNTH, kPitchTolerance,
         [](int32_t s) {
             se_param(SE_PARAM_SYNTH + SE_STRIP_ON, 1);
             se_param(SE_PARAM_SYNTH_OSC, 0);
             se_param(SE_PARAM_SYNTH_LA_ON, 1);
             onSampler(SE_PART_SYNTH_A, s);
         }},
        {"synth layer B", SE_LAYER_SYNTH, kPitchTolerance,
         [](int32_t s) {
             se_param(SE_PARAM_SYNTH + SE_STRIP_ON, 1);
             se_param(SE_PARAM_SYNTH_OSC, 0);
             se_param(SE_PARAM_SYNTH_LB_ON, 1);
             onSampler(SE_PART_SYNTH_B, s);
         }},
        {"tonewheel organ", SE_LAYER_ORGAN, kRotaryDoppler,
         [](int32_t) {
             se_param(SE_PARAM_ORGAN + SE_STRIP_ON, 1);
             // The 8' drawbar alone sounds the key's own pitch.
             se_param(SE_PARAM_ORGAN_DB0, 0);
             se_param(SE_PARAM_ORGAN_DB1, 0);
             se_param(SE_PARAM_ORGAN_PERC, 0);
             se_param(SE_PARAM_ORGAN_CLICK, 0);
         }},
        {"sampled organ", SE_LAYER_ORGAN, kPitchTolerance,
         [](int32_t s) {
             se_param(SE_PARAM_ORGAN + SE_STRIP_ON, 1);
             se_param(SE_PARAM_ORGAN_SMP, 1);
             onSampler(SE_PART_ORGAN, s);
         }},
        {"pad", SE_LAYER_PAD, kPitchTolerance,
         [](int32_t s) {
             se_param(SE_PARAM_PAD_ON, 1);
             se_param(SE_PARAM_PAD_FADE, 0);
             se_param(SE_PARAM_PAD_RELEASE, 0.2f);
             onSampler(SE_PART_PAD, s);
         }},
    };
    return all;
}

// Renders `frames` after a note-on, in a first call of `split` frames (none
// when 0) and calls of 256; with `release`, the note-off goes right after
// that first call, so a held note in the same calls is the reference.
std::vector<float> play(const Part &part, int32_t sample, int split, bool release, int frames) {
    freshEngine(kRate);
    part.setUp(sample);
    se_note_on(part.layer, kNote, 100);
    std::vector<float> out = render(split);
    if (release) se_note_off(part.layer, kNote);
    std::vector<float> rest = render(frames - split);
    out.insert(out.end(), rest.begin(), rest.end());
    return channel(out, 0);
}

TEST(NoteLength, ANoteOffThatOvertakesItsNoteStillSoundsOnEveryPart) {
    SampleId sine(makeSine(kA4, kRate, kRate));
    ASSERT_GT(sine.id, 0);
    for (const Part &part : parts()) {
        // In the note-on's block, in the next 32-frame block, one frame later.
        for (int split : {0, 32, 1}) {
            SCOPED_TRACE(::testing::Message() << part.name << ", note-off after " << split << " frames");
            const std::vector<float> held = play(part, sine.id, split, false, 3 * kTenMs);
            const std::vector<float> tapped = play(part, sine.id, split, true, 3 * kTenMs);
            // The first 10 ms are the held note's, sample for sample.
            ASSERT_GT(rms(held, 0, kTenMs), 1e-3);
            EXPECT_NEAR(rms(tapped, 0, kTenMs), rms(held, 0, kTenMs), 1e-6);
            const std::vector<float> sounding(tapped.begin(), tapped.begin() + 2 * kTenMs);
            EXPECT_NEAR(zeroCrossingFrequency(sounding, kRate), kA4, part.pitchTolerance);
            // Then the release: quieter than the held note, and over in time.
            EXPECT_LT(rms(tapped, 2 * kTenMs, 3 * kTenMs), rms(held, 2 * kTenMs, 3 * kTenMs));
            render(2 * kRate);
            EXPECT_EQ(se::layerActiveVoices(part.layer), 0);
        }
    }
}

// A note-off held back for the minimum length is the pedal's when the pedal
// went down meanwhile: the note sounds on as a held note does, until the
// pedal is lifted. Every part but the pad, which takes no pedal.
TEST(NoteLength, APedalPressedWhileANoteOffIsHeldBackHoldsTheNote) {
    SampleId sine(makeSine(kA4, kRate, kRate));
    ASSERT_GT(sine.id, 0);
    constexpr int kNoteOffAt = 32, kPedalAt = 96, kFrames = 4 * kTenMs;
    static_assert(kPedalAt < kTenMs, "the pedal goes down while the note-off waits");
    const auto play = [&](const Part &part, bool release) {
        freshEngine(kRate);
        part.setUp(sine.id);
        se_param(SE_PARAM_LAYER(part.layer) + SE_STRIP_SUS, 1);
        se_note_on(part.layer, kNote, 100);
        std::vector<float> out = render(kNoteOffAt);
        const auto renderOn = [&out](int frames) {
            const std::vector<float> more = render(frames);
            out.insert(out.end(), more.begin(), more.end());
        };
        if (release) se_note_off(part.layer, kNote);
        renderOn(kPedalAt - kNoteOffAt);
        se_pedal(part.layer, 1);
        renderOn(kFrames - kPedalAt);
        return channel(out, 0);
    };
    for (const Part &part : parts()) {
        if (part.layer == SE_LAYER_PAD) continue;
        SCOPED_TRACE(part.name);
        const std::vector<float> held = play(part, false);
        const std::vector<float> tapped = play(part, true);
        // Well past the minimum length, still as loud as the held note.
        const double full = rms(held, 2 * kTenMs);
        ASSERT_GT(full, 1e-3);
        EXPECT_NEAR(rms(tapped, 2 * kTenMs), full, 1e-3 * full);
        se_pedal(part.layer, 0);
        render(2 * kRate);
        EXPECT_EQ(se::layerActiveVoices(part.layer), 0) << "lifting the pedal lets the note go";
    }
}

// The sampler and the synth oscillators playing the sine with this attack.
std::vector<Part> slowAttackParts(float attack) {
    return {
        {"sampler", SE_LAYER_PIANO, kPitchTolerance, [attack](int32_t s) { onSampler(SE_PART_PIANO, s, attack); }},
        {"synth oscillators", SE_LAYER_SYNTH, kPitchTolerance,
         [attack](int32_t) {
             pureSynth();
             se_param(SE_PARAM_SYNTH_A, 1000 * attack);
         }},
    };
}

TEST(NoteLength, AShortNoteSoundsItsWholeAttack) {
    SampleId sine(makeSine(kA4, kRate, kRate));
    ASSERT_GT(sine.id, 0);
    constexpr float kAttack = 0.1f;  // 10 periods of the minimum length
    const std::vector<Part> cases = slowAttackParts(kAttack);
    const int attackEnd = int(kAttack * kRate);
    for (const Part &part : cases) {
        SCOPED_TRACE(part.name);
        const std::vector<float> held = play(part, sine.id, 0, false, attackEnd);
        const std::vector<float> tapped = play(part, sine.id, 0, true, attackEnd);
        // The last 10 ms of the attack, close to full level, as if held.
        const double full = rms(held, size_t(attackEnd - kTenMs));
        EXPECT_NEAR(rms(tapped, size_t(attackEnd - kTenMs)), full, 1e-3 * full);
    }
}

TEST(NoteLength, ATapOnASlowSwellEndsAfterATenthOfASecond) {
    SampleId sine(makeSine(kA4, kRate, kRate));
    ASSERT_GT(sine.id, 0);
    const int frames = kRate / 5;  // 200 ms of a 2 s attack
    for (const Part &part : slowAttackParts(2.0f)) {
        SCOPED_TRACE(part.name);
        const std::vector<float> held = play(part, sine.id, 0, false, frames);
        const std::vector<float> tapped = play(part, sine.id, 0, true, frames);
        // The swell is followed for 100 ms, then the release has begun.
        const int tenth = kRate / 10;
        EXPECT_NEAR(rms(tapped, size_t(tenth - kTenMs), size_t(tenth)),
                    rms(held, size_t(tenth - kTenMs), size_t(tenth)), 1e-6);
        EXPECT_LT(rms(tapped, size_t(frames - kTenMs)), 0.5 * rms(held, size_t(frames - kTenMs)));
    }
}

}  // namespace
