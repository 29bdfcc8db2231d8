// Synthesizer, event half: settings, voice allocation and stealing, glide,
// envelopes at note-on, release, sustain pedal and panic.
#include "synth.h"

#include <cmath>
#include <cstring>

#include "orvalis_engine.h"
#include "synth_state.h"

namespace se {

// Turns note, pedal and parameter events into the state of a fixed set of voices, which the audio
// half then renders. A note-on fades out older voices on the same key, takes a free voice or
// steals one, and sets its glide and envelopes. A note-off releases the voice, waits for its
// earliest release frame, or is remembered in pedalHold until the pedal rises; synthReleaseDue
// must be called as frames advance to carry out the waiting ones. Everything lives in the shared
// gSynth, and synthInit has to run first to set defaults and tables.
SynthState gSynth;

namespace {

// Makeup takes back 55% of the drive in decibels: 3 dB of drive gives -1.65 dB of makeup.
void setDrive(float db) {
    gSynth.drive = db;
    gSynth.driveGain = finiteDbGain(db);
    gSynth.driveMakeup = finiteDbGain(-0.55f * db);
}

void setLayerVolume(int layer, float db) {
    gSynth.layerVol[layer] = db;
    gSynth.layerTarget[layer] = finiteDbGain(db);
}

void release(SynthVoice &v, float seconds) {
    v.released = 1;
    v.releaseDue = 0;
    v.stage = 4;
    // Per-frame factors: after the given seconds the amplitude has fallen to e^-5.3, about 0.5%,
    // and the filter envelope to e^-4, about 1.8%. The voice ends later, at the renderer's
    // threshold.
    v.releaseCoef = std::exp(-5.3f / (seconds * gRate));
    v.filterReleaseCoef = std::exp(-4.0f / (seconds * gRate));
}

float releaseSeconds() { return std::fmax(0.01f, gSynth.release * 0.001f); }

// A key let go before its note has sounded its attack and the minimum length
// is released when it has.
void releaseKey(SynthVoice &v) {
    // 1 / attackStep is the attack length in frames. A due frame that gets stored is later than
    // gRenderedFrames and so is never 0, which leaves 0 free to mean that no release is waiting.
    const uint64_t due = earliestRelease(v.startFrame, 1.0f / v.attackStep);
    if (due <= gRenderedFrames) {
        release(v, releaseSeconds());
        return;
    }
    v.releaseDue = due;
    v.heldBackRelease = releaseSeconds();
}

void releaseNote(int note, float seconds) {
    for (SynthVoice &v : gSynth.voices)
        if (v.active && !v.released && v.note == note) release(v, seconds);
}

// A released voice goes before a held one, then the oldest, then the lowest index.
SynthVoice &stealVoice() {
    SynthVoice *best = nullptr;
    for (SynthVoice &v : gSynth.voices) {
        if (!v.active) continue;
        if (!best || v.released > best->released || (v.released == best->released && v.startFrame < best->startFrame))
            best = &v;
    }
    // Not null here: chooseVoice steals only when the active count has reached polyphony, and
    // synthSet keeps polyphony at 4 or more.
    return *best;
}

SynthVoice &chooseVoice() {
    if (gSynth.activeVoices < gSynth.polyphony) {
        for (SynthVoice &v : gSynth.voices)
            if (!v.active) return v;
    }
    SynthVoice &v = stealVoice();
    v.active = 0;
    sharedAdd(gSynth.activeVoices, -1);
    return v;
}

// Band-limit level: how many harmonics of f stay below 0.45 * rate.
int tableFor(float f) {
    // At 48000 Hz the limit is 21600 Hz: a 2000 Hz note has room for 10 harmonics and gets table
    // 1, which keeps 8.
    int h = satInt(gRate * 0.45 / f);
    if (h >= 16) return 0;
    if (h >= 8) return 1;
    if (h >= 4) return 2;
    if (h >= 2) return 3;
    return 4;
}

void startEnvelopes(SynthVoice &v, int velocity) {
    float a = std::fmax(gSynth.attack * 0.001f, 0.001f);
    float d = std::fmax(gSynth.decay * 0.001f, 0.005f);
    float s = gSynth.velSens * 0.01f;
    // Velocity 64 gives about 0.38 at full sensitivity, 0.69 at 50 and 1 at zero sensitivity.
    v.velGain = std::pow(static_cast<float>(velocity) / 127.0f, 1.4f) * s + (1.0f - s);
    v.attackStep = v.filterAttackStep = 1.0f / (a * gRate);
    v.decayCoef = v.filterDecayCoef = std::exp(-5.0f / (d * gRate));
    v.sustain = gSynth.sustain * 0.01f;
    v.stage = 1;
}

}  // namespace

void synthInit() noexcept {
    std::memset(&gSynth, 0, sizeof gSynth);
    clearScope();
    gSynth.detune = 8.0f;
    gSynth.lfoRate = 4.2f;
    gSynth.lfoDepth = 6.0f;
    gSynth.shape = 24.0f;
    gSynth.glide = 32.0f;
    // Starting the smoothed value at the target avoids a cutoff sweep on the first sound.
    gSynth.cutoff = gSynth.cutoffSmoothed = 1480.0f;
    gSynth.res = 4.8f;
    setDrive(3.0f);
    gSynth.fenv = 35.0f;
    gSynth.attack = 12.0f;
    gSynth.decay = 350.0f;
    gSynth.sustain = 70.0f;
    gSynth.release = 520.0f;
    gSynth.velSens = 100.0f;
    gSynth.pedalEnabled = true;
    gSynth.polyphony = 16;
    // Reads shape, so it comes after that default; the memset has just cleared the tables.
    buildSynthWavetables();
    gSynth.osc = true;
    setLayerVolume(0, 0.0f);
    setLayerVolume(1, 0.0f);
}

void synthSet(int id, float value) noexcept {
    bool on = isSwitchOn(value);
    switch (id) {
    case SE_PARAM_SYNTH + SE_STRIP_SUS: gSynth.pedalEnabled = on; break;
    case SE_PARAM_SYNTH_WAVE: {
        int w = satInt(value);
        gSynth.wave = w >= 0 && w <= 3 ? w : 3;  // any other wave plays the table
        gSynth.tablesDirty = true;
        break;
    }
    case SE_PARAM_SYNTH_DETUNE: gSynth.detune = value; break;
    case SE_PARAM_SYNTH_LFORATE: gSynth.lfoRate = value; break;
    case SE_PARAM_SYNTH_LFODEPTH: gSynth.lfoDepth = value; break;
    case SE_PARAM_SYNTH_SHAPE:
        gSynth.shape = value;
        gSynth.tablesDirty = true;
        break;
    case SE_PARAM_SYNTH_GLIDE: gSynth.glide = value; break;
    case SE_PARAM_SYNTH_FTYPE: gSynth.filterType = clampInt(satInt(value), 0, 3); break;
    case SE_PARAM_SYNTH_CUTOFF: gSynth.cutoff = value; break;
    case SE_PARAM_SYNTH_RES: gSynth.res = value; break;
    case SE_PARAM_SYNTH_DRIVE: setDrive(value); break;
    case SE_PARAM_SYNTH_FENV: gSynth.fenv = value; break;
    case SE_PARAM_SYNTH_A: gSynth.attack = value; break;
    case SE_PARAM_SYNTH_D: gSynth.decay = value; break;
    case SE_PARAM_SYNTH_S: gSynth.sustain = value; break;
    case SE_PARAM_SYNTH_R: gSynth.release = value; break;
    case SE_PARAM_SYNTH_VELSENS: gSynth.velSens = value; break;
    // Lowering this cuts no sounding voice; the extra ones go as they fade out or are stolen.
    case SE_PARAM_SYNTH_POLYPHONY: gSynth.polyphony = clampInt(satInt(value), 4, kSynthVoices); break;
    case SE_PARAM_SYNTH_OSC: gSynth.osc = on; break;
    case SE_PARAM_SYNTH_LA_ON: gSynth.layerOn[0] = on; break;
    case SE_PARAM_SYNTH_LA_VOL: setLayerVolume(0, value); break;
    case SE_PARAM_SYNTH_LB_ON: gSynth.layerOn[1] = on; break;
    case SE_PARAM_SYNTH_LB_VOL: setLayerVolume(1, value); break;
    default: break;
    }
}

bool synthOscillatorsOn() noexcept { return gSynth.osc; }
bool synthLayerOn(int layer) noexcept { return layer >= 0 && layer < 2 && gSynth.layerOn[layer]; }
int synthActiveVoices() noexcept { return sharedRead(gSynth.activeVoices); }

void synthSetTuning(float cents) noexcept {
    if (std::isfinite(cents)) gSynth.tuningCents = limitCents(cents);
}

void synthSetWheel(float cutoffAmount, float vibratoAmount) noexcept {
    if (std::isfinite(cutoffAmount)) gSynth.wheelCutoff = cutoffAmount;
    if (std::isfinite(vibratoAmount)) gSynth.wheelVibrato = vibratoAmount;
}

void synthNoteOn(int note, int velocity) noexcept {
    if (note < 0 || note > 127) return;
    // Done before choosing a voice, so an older voice of this key ranks ahead of held ones if one
    // must be stolen.
    releaseNote(note, 0.03f);
    SynthVoice &v = chooseVoice();
    // Otherwise an earlier note-off under the pedal would release the new note when the pedal
    // rises.
    gSynth.pedalHold[note] = false;
    std::memset(&v, 0, sizeof v);
    v.active = 1;
    v.note = note;
    v.startFrame = gRenderedFrames;
    v.wave = gSynth.wave;
    v.filterType = gSynth.filterType;
    sharedAdd(gSynth.activeVoices, 1);

    float f = noteFrequency(note);
    v.targetFreq = f;
    if (gSynth.glide > 1.0f && gSynth.lastFreq > 0.0f) {
        v.freq = gSynth.lastFreq;
        // The time constant is 0.35 of the glide time: at 32 ms it is 11.2 ms, and the pitch has
        // covered about 94% of the way when the glide time is over.
        v.glideCoef = 1.0f - std::exp(-static_cast<float>(kSubBlock) / (gSynth.glide * 0.001f * 0.35f * gRate));
    } else {
        v.freq = f;
        v.glideCoef = 1.0f;
    }
    gSynth.lastFreq = f;
    v.phase2 = 0.37f;
    v.subPhase = 0.11f;
    startEnvelopes(v, clampInt(velocity, 0, 127));
    // The cutoff follows the keyboard by 40%: note 72 raises it by 480 cents.
    v.keyTrackCents = static_cast<float>(note - 60) * 40.0f;
    v.table = tableFor(f);
}

void synthNoteOff(int note) noexcept {
    if (note < 0 || note > 127) return;
    if (gSynth.pedalDown && gSynth.pedalEnabled) {
        gSynth.pedalHold[note] = true;
        return;
    }
    for (SynthVoice &v : gSynth.voices)
        if (v.active && !v.released && v.note == note) releaseKey(v);
}

void synthPedal(float level) noexcept {
    gSynth.pedalDown = level >= 0.5f;
    if (gSynth.pedalDown) return;
    for (SynthVoice &v : gSynth.voices)
        if (v.active && !v.released && gSynth.pedalHold[v.note]) releaseKey(v);
    std::memset(gSynth.pedalHold, 0, sizeof gSynth.pedalHold);
}

void synthReleaseDue() noexcept {
    for (SynthVoice &v : gSynth.voices) {
        if (!v.active || v.released || v.releaseDue == 0 || v.releaseDue > gRenderedFrames) continue;
        // The pedal may have gone down meanwhile: then it holds the key.
        if (gSynth.pedalDown && gSynth.pedalEnabled) {
            gSynth.pedalHold[v.note] = true;
            v.releaseDue = 0;
        } else {
            // Uses the release time stored at key-up, not the present setting.
            release(v, v.heldBackRelease);
        }
    }
}

void synthPanic(int mode) noexcept {
    float seconds = mode == SE_PANIC_RELEASE ? 0.08f : 0.01f;
    for (SynthVoice &v : gSynth.voices)
        if (v.active && !v.released) release(v, seconds);
    std::memset(gSynth.pedalHold, 0, sizeof gSynth.pedalHold);
    // With no last pitch, the next note starts on its own frequency instead of gliding.
    gSynth.lastFreq = 0.0f;
}

}  // namespace se
