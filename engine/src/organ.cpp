// Tonewheel organ, event half: settings, voice allocation, percussion and
// click triggers, sustain pedal and panic.
#include "organ.h"

#include <cmath>
#include <cstring>

#include "organ_state.h"
#include "orvalis_engine.h"

namespace se {

OrganState gOrgan;

namespace {

// Survives the state reset on purpose: the app re-sends it with every start.
bool gSampleMode = false;

constexpr float kHornSpeeds[3] = {0.0f, 0.8f, 6.7f};
constexpr float kDrumSpeeds[3] = {0.0f, 0.67f, 5.7f};

// One-pole coefficient reaching 63% in `seconds`.
float fadeCoef(float seconds) { return 1.0f - std::exp(-1.0f / (gRate * seconds)); }

// Changes the targets alone; organRender glides the rotor speeds towards them. mode indexes the
// speed tables, so it has to be 0 to 2, which organSet ensures by clamping.
void setRotary(int mode) {
    gOrgan.rotary = mode;
    gOrgan.hornTarget = kHornSpeeds[mode];
    gOrgan.drumTarget = kDrumSpeeds[mode];
}

// Part of the added drive is taken back after the stage: at 4 dB the input is raised by 6.4 dB and
// the output lowered by 3.6 dB.
void setDrive(float db) {
    gOrgan.drive = db;
    gOrgan.driveGain = finiteDbGain(1.6f * db);
    gOrgan.driveMakeup = finiteDbGain(-0.9f * db);
}

constexpr float kKeyRelease = 0.012f;

// Starts the fade but leaves the voice active; renderVoices frees it once it is silent. With
// released set, heldVoice skips it, so the same key struck again takes another voice while this
// one dies away.
void release(ToneWheelVoice &v, float seconds) {
    v.released = 1;
    v.releaseDue = 0;
    v.ampTarget = 0.0f;
    v.ampCoef = fadeCoef(seconds);
}

// A key let go before its note has sounded its minimum length ends when it has.
void releaseKey(ToneWheelVoice &v) {
    // A due frame still ahead is only noted here, and organReleaseDue ends the note when that
    // frame comes. Until then the voice counts as held.
    const uint64_t due = earliestRelease(v.startFrame, 0.0f);
    if (due > gRenderedFrames)
        v.releaseDue = due;
    else
        release(v, kKeyRelease);
}

ToneWheelVoice *heldVoice(int note) {
    for (ToneWheelVoice &v : gOrgan.voices)
        if (v.active && v.note == note && !v.released) return &v;
    return nullptr;
}

ToneWheelVoice *freeVoice() {
    for (ToneWheelVoice &v : gOrgan.voices)
        if (!v.active) return &v;
    return nullptr;
}

// Highest table whose harmonics all stay below 0.45 * rate at base pitch f16.
int tableFor(float f16) {
    // The division gives the highest harmonic that fits. At 48000 Hz a base pitch of 6272 Hz gives
    // 21600 / 6272 = 3, below every minimum listed, so the last table is used; 220 Hz gives 98 and
    // the fullest one.
    int h = satInt(gRate * 0.45 / f16);
    constexpr int kMinHarmonics[kOrganTables - 1] = {16, 12, 10, 8, 6, 4};
    for (int t = 0; t < kOrganTables - 1; ++t)
        if (h >= kMinHarmonics[t]) return t;
    return kOrganTables - 1;
}

// Restarts the one shared percussion tone at the second or third harmonic of the key's pitch. It
// decays with a time constant of 75 ms when fast and 260 ms otherwise.
void triggerPercussion(float f8) {
    gOrgan.percPhase = 0.0f;
    gOrgan.percStep = f8 * (gOrgan.perc3 ? 3.0f : 2.0f) / gRate;
    gOrgan.percAmp = gOrgan.percSoft ? 0.55f : 1.15f;
    gOrgan.percDecay = std::exp(-1.0f / (gRate * (gOrgan.percFast ? 0.075f : 0.26f)));
    // Above 0.45 cycles per sample the tone would come too near half the sample rate, so it is
    // muted: 12000 Hz times 3 at 48000 Hz is 0.75.
    if (gOrgan.percStep > 0.45f) gOrgan.percAmp = 0.0f;
}

}  // namespace

void organInit() noexcept {
    // Zeroing also empties the voices, the horn delay and the pedal state, so everything whose
    // default is not 0 has to be set after this line. The sine table must already be built,
    // because the wavetables are summed from it at the end.
    std::memset(&gOrgan, 0, sizeof gOrgan);
    constexpr float kDrawbarDefaults[kDrawbars] = {8, 8, 8, 0, 0, 0, 0, 0, 0};
    std::memcpy(gOrgan.drawbars, kDrawbarDefaults, sizeof kDrawbarDefaults);
    gOrgan.perc = true;
    gOrgan.percFast = true;
    setRotary(2);
    // The rotors start at full speed instead of spinning up from rest.
    gOrgan.hornSpeed = gOrgan.hornTarget;
    gOrgan.drumSpeed = gOrgan.drumTarget;
    setDrive(4.0f);
    gOrgan.click = 0.5f;
    gOrgan.pitchRatio = 1.0f;
    buildOrganWavetables();
}

void organSet(int id, float value) noexcept {
    if (id >= SE_PARAM_ORGAN_DB0 && id < SE_PARAM_ORGAN_DB0 + kDrawbars) {
        gOrgan.drawbars[id - SE_PARAM_ORGAN_DB0] = value;
        // The rebuild waits for the next organRender, so several drawbar moves between two
        // sub-blocks cost one rebuild.
        gOrgan.tablesDirty = true;
        return;
    }
    bool on = isSwitchOn(value);
    switch (id) {
    case SE_PARAM_ORGAN + SE_STRIP_SUS: gOrgan.pedalEnabled = on; break;
    case SE_PARAM_ORGAN_PERC: gOrgan.perc = on; break;
    case SE_PARAM_ORGAN_PERCSOFT: gOrgan.percSoft = on; break;
    case SE_PARAM_ORGAN_PERCFAST: gOrgan.percFast = on; break;
    case SE_PARAM_ORGAN_PERC3: gOrgan.perc3 = on; break;
    case SE_PARAM_ORGAN_ROTARY: setRotary(clampInt(satInt(value), 0, 2)); break;
    case SE_PARAM_ORGAN_DRIVE: setDrive(value); break;
    case SE_PARAM_ORGAN_CLICK: gOrgan.click = value; break;
    case SE_PARAM_ORGAN_SMP: gSampleMode = on; break;
    default: break;
    }
}

bool organSampleMode() noexcept { return gSampleMode; }
int organActiveVoices() noexcept { return sharedRead(gOrgan.activeVoices); }

void organSetTuning(float cents) noexcept {
    // A NaN would reach pitchRatio, which multiplies the phase step of each voice and of the
    // percussion.
    if (!std::isfinite(cents)) return;
    gOrgan.tuningCents = limitCents(cents);
    gOrgan.pitchRatio = std::exp2(gOrgan.tuningCents / 1200.0f);
}

void organNoteOn(int note) noexcept {
    if (note < 0 || note > 127) return;
    // A key struck again before its voice is released reuses that voice. Its phase and level carry
    // on, so the waveform does not jump and the attack climbs from the present level.
    ToneWheelVoice *v = heldVoice(note);
    bool retrigger = v != nullptr;
    if (!v) v = freeVoice();
    if (!v) return;  // all 64 sounding: the note is dropped
    // The new press takes the note back from the pedal; otherwise lifting the pedal would end a
    // key that is still down.
    gOrgan.pedalHold[note] = false;
    if (!v->active) {
        v->phase = 0.0f;
        v->amp = 0.0f;
        // Counted only when an idle voice starts, to match the single decrement in renderVoices
        // when it falls silent.
        sharedAdd(gOrgan.activeVoices, 1);
    }
    float f8 = noteFrequency(note);
    v->active = 1;
    v->note = note;
    v->released = 0;
    v->phaseStep = 0.5f * f8 / gRate;  // the lowest drawbar sounds an octave below the key
    v->startFrame = gRenderedFrames;
    v->releaseDue = 0;
    v->ampTarget = 1.0f;
    v->ampCoef = fadeCoef(0.003f);
    v->table = tableFor(0.5f * f8);
    // Percussion sounds only when no other key is counted as held. The test comes before heldKeys
    // is raised below, or the key would block its own percussion.
    if (gOrgan.perc && gOrgan.heldKeys == 0) triggerPercussion(f8);
    if (gOrgan.click > 0.0f) gOrgan.clickAmp = gOrgan.click * 0.25f;
    if (!retrigger) ++gOrgan.heldKeys;
}

void organNoteOff(int note) noexcept {
    if (note < 0 || note > 127) return;
    ToneWheelVoice *v = heldVoice(note);
    if (!v) return;
    if (gOrgan.heldKeys > 0) --gOrgan.heldKeys;
    if (gOrgan.pedalDown && gOrgan.pedalEnabled)
        gOrgan.pedalHold[note] = true;
    else
        releaseKey(*v);
}

// Lifting the pedal ends just the notes it was holding; keys still down have no pedalHold mark and
// sound on. releaseKey keeps the minimum length for notes that have barely started.
void organPedal(float level) noexcept {
    gOrgan.pedalDown = level >= 0.5f;
    if (gOrgan.pedalDown) return;
    for (ToneWheelVoice &v : gOrgan.voices) {
        if (!v.active || v.released || !gOrgan.pedalHold[v.note]) continue;
        gOrgan.pedalHold[v.note] = false;
        releaseKey(v);
    }
}

void organReleaseDue() noexcept {
    for (ToneWheelVoice &v : gOrgan.voices) {
        if (!v.active || v.released || v.releaseDue == 0 || v.releaseDue > gRenderedFrames) continue;
        // The pedal may have gone down meanwhile: then it holds the key.
        if (gOrgan.pedalDown && gOrgan.pedalEnabled) {
            gOrgan.pedalHold[v.note] = true;
            v.releaseDue = 0;
        } else {
            release(v, kKeyRelease);
        }
    }
}

// Fades every voice over a 10 ms time constant without waiting for a minimum length. pedalDown is
// left alone, so a pedal still pressed goes on holding notes played afterwards.
void organPanic() noexcept {
    for (ToneWheelVoice &v : gOrgan.voices)
        if (v.active) release(v, 0.01f);
    std::memset(gOrgan.pedalHold, 0, sizeof gOrgan.pedalHold);
    gOrgan.heldKeys = 0;
}

}  // namespace se
