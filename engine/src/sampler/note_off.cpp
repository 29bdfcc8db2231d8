// Note-off, the sustain pedal, release regions, key-release noise and panic.
#include <algorithm>
#include <cmath>

#include "sampler/part.h"

namespace se {
namespace {

constexpr int kHighestNoiseKey = 88;  // keys above have no dampers

// A note-off held back until the key's voices have sounded their minimum
// length; it belongs to the note-on at `onTime` and is dropped when another
// note-on of the key came in between.
struct HeldBackOff {
    uint64_t due;  // 0 none
    uint64_t onTime;
};
// One slot per key: a later held-back note-off of the same key replaces the earlier one.
HeldBackOff gHeldBack[kParts][kKeys];
// Number of slots in the part's row with a nonzero due. It must change whenever a slot fills or
// empties, because partsReleaseDue skips a part whose count is 0.
int gHeldBackCount[kParts];

// The first frame at which every voice of the key's latest note-on has sounded
// its attack and the minimum length.
uint64_t keyEarliestRelease(const SePart &p, int key) {
    const uint64_t onTime = p.notes[key].onTime;
    uint64_t due = 0;
    for (const SeVoice &v : p.voices) {
        // Voices left over from an earlier strike of the key don't count. If none match, the
        // result is 0 and the key is released at once.
        if (!v.active || v.note != key || v.released || v.noise || v.oneShot || v.startTime != onTime) continue;
        // The reciprocal turns the step into an attack length: 0.01 gives 100.
        due = std::max(due, earliestRelease(v.startTime, 1.0f / v.attackStep));
    }
    return due;
}

bool hasReleaseRegions(const SeInstrument &inst) {
    for (int i = 0; i < inst.regionCount; ++i) {
        if (inst.regions[i].trigger == 1) return true;
    }
    return false;
}

// Needs an instrument; releaseKey checks for it. Regions are matched on the velocity of the
// note-on.
void startReleaseRegions(SePart &p, int key) {
    const SeInstrument &inst = *p.instrument;
    const NoteEntry &entry = p.notes[key];
    const float held = static_cast<float>(gRenderedFrames - entry.onTime) / gRate;
    const int v = entry.velocity;
    for (int i = 0; i < inst.regionCount; ++i) {
        const SeRegion &r = inst.regions[i];
        if (r.trigger != 1 || key < r.lokey || key > r.hikey || v < r.lovel || v > r.hivel) continue;
        if (!controllerConditionHolds(p, r)) continue;
        float g = regionCrossfadeGain(r, key, v);
        if (!(g > 0.0005f)) continue;
        // The longer the key was held, the quieter the release: rtDecay 6 after 2 seconds gives
        // -12 dB, a factor of about 0.25.
        startVoice(p, r, key, v, g * std::pow(10.0f, -r.rtDecay * held / 20.0f));
    }
}

// part_note_off proper: releases the key's voices, then release regions or key noise.
void releaseKey(SePart &p, int key) {
    p.notes[key].held = 0;
    p.notes[key].pedalHeld = 0;
    float loudness = 0;
    for (SeVoice &v : p.voices) {
        if (!v.active || v.note != key || v.released || v.noise || v.oneShot) continue;
        // Summed before the voice is released, so the noise follows how loud the key still was. A
        // note that has died away falls below the threshold further down and makes none.
        loudness += (std::fabs(v.gainLeft) + std::fabs(v.gainRight)) * v.level * v.damperGain * 0.5f * 16384.0f;
        releaseVoice(v, std::max(p.releaseTime, 0.02f));
    }
    // The gate silences release regions as well as noise.
    if (!p.instrument || !(p.noiseLevel > kNoiseGateDb)) return;
    // One release region anywhere in the instrument rules out the generated noise, even for keys
    // that no such region covers.
    if (hasReleaseRegions(*p.instrument))
        startReleaseRegions(p, key);
    else if (p.noiseEnabled && key <= kHighestNoiseKey && loudness >= 1e-5f)
        startNoiseVoice(p, key, loudness);
}

void holdBack(SePart &p, int key, uint64_t due) {
    // The index comes from the address, so p must be an element of gParts, not a copy.
    const auto part = static_cast<size_t>(&p - gParts);
    HeldBackOff &h = gHeldBack[part][key];
    if (h.due == 0) ++gHeldBackCount[part];
    h = {due, p.notes[key].onTime};
}

}  // namespace

void partNoteOff(SePart &p, int key) {
    const uint64_t due = keyEarliestRelease(p, key);
    if (due > gRenderedFrames)
        holdBack(p, key, due);
    else
        releaseKey(p, key);
}

void partsReleaseDue() noexcept {
    for (int part = 0; part < kParts; ++part) {
        if (gHeldBackCount[part] == 0) continue;
        SePart &p = gParts[part];
        for (int key = 0; key < kKeys; ++key) {
            HeldBackOff &h = gHeldBack[part][key];
            if (h.due == 0 || h.due > gRenderedFrames) continue;
            // Emptied before the checks below, so an outdated entry leaves the table too.
            h.due = 0;
            --gHeldBackCount[part];
            NoteEntry &e = p.notes[key];
            // Drops the note-off if the key was struck again, or if a panic has cleared held
            // since; partPanic leaves this table alone and relies on this test.
            if (!e.held || e.onTime != h.onTime) continue;
            // The pedal may have gone down meanwhile: then it holds the key.
            if (p.pedalDown && p.pedalEnabled)
                e.pedalHeld = 1;
            else
                releaseKey(p, key);
        }
    }
}

void startNoiseVoice(SePart &p, int key, float loudness) {
    SeNoiseVoice *slot = nullptr;
    for (SeNoiseVoice &n : p.noiseVoices) {
        if (!n.active) {
            slot = &n;
            break;
        }
    }
    // With every slot busy, the one with the smallest slowGain times level is replaced.
    if (!slot) {
        slot = &p.noiseVoices[0];
        for (SeNoiseVoice &n : p.noiseVoices) {
            if (n.slowGain * n.level < slot->slowGain * slot->level) slot = &n;
        }
    }
    SeNoiseVoice &n = *slot;
    n = SeNoiseVoice{};
    n.active = 1;
    n.fastGain = 1.0f;
    n.slowGain = 1.0f;
    // Per-frame decay factors with time constants of 22 and 70 ms: at 48000 Hz fastGain would take
    // 1056 frames to fall to about 37%.
    n.fastFactor = std::exp(-1.0f / (0.022f * gRate));
    n.slowFactor = std::exp(-1.0f / (0.07f * gRate));
    n.level = 0.2f * loudness * finiteDbGain(p.noiseLevel);
    // Key 69 gives 440 Hz, so the lowpass sits at 424 Hz and the bandpass at 880. For key 88 the
    // lowpass would reach 951 Hz and is limited to 700.
    float f = 440.0f * std::exp2((key - 69) / 12.0f);
    designBiquad(n.lowpass, kLowpass, std::clamp(0.6f * f + 160.0f, 160.0f, 700.0f), 0.8f);
    designBiquad(n.bandpass, kBandpass, std::clamp(2.0f * f, 120.0f, 3500.0f), 3.0f);
    // Mixing in the key gives keys released in the same frame different seeds.
    n.noise = (uint32_t(key) * 0x9E3779B1u) ^ static_cast<uint32_t>(gRenderedFrames) ^ 0x9E3779B9u;
    if (n.noise == 0) n.noise = 1;
}

void partKeyOff(int part, int note) noexcept {
    SePart &p = gParts[part];
    if (!validKey(note)) return;
    // The map's entry comes first, so the key released doesn't depend on the current
    // transposition. It is cleared on use, and transposedKey serves when there is none.
    int key = p.noteMap[note];
    p.noteMap[note] = -1;
    if (key < 0) key = transposedKey(p, note);
    if (key < 0 || !p.notes[key].held) return;
    if (p.pedalDown && p.pedalEnabled)
        p.notes[key].pedalHeld = 1;
    else
        partNoteOff(p, key);
}

void partPedal(int part, float level) noexcept {
    SePart &p = gParts[part];
    p.pedalLevel = std::clamp(level, 0.0f, 1.0f);
    // Two thresholds keep a pedal resting near the switch point from flickering: at 0.08 it stays
    // down if it was down and up if it was up.
    bool down = p.pedalDown ? p.pedalLevel > 0.06f : p.pedalLevel >= 0.1f;
    bool lifted = p.pedalDown && !down;
    p.pedalDown = down;
    if (!lifted) return;
    for (int key = 0; key < kKeys; ++key) {
        // Goes through partNoteOff, so a key struck just before the pedal lifts still sounds its
        // minimum length.
        if (p.notes[key].held && p.notes[key].pedalHeld) partNoteOff(p, key);
    }
}

void partPanic(int part, int mode) noexcept {
    SePart &p = gParts[part];
    for (NoteEntry &e : p.notes) e.held = e.pedalHeld = 0;
    if (mode != SE_PANIC_RELEASE) {
        for (SeNoiseVoice &n : p.noiseVoices) n.active = 0;
    }
    for (int16_t &m : p.noteMap) m = -1;
    const float seconds = mode == SE_PANIC_RELEASE ? 0.15f : 0.02f;
    for (SeVoice &v : p.voices) {
        // Unlike a note-off, this also takes one-shot, noise and already released voices.
        if (v.active) releaseVoice(v, seconds);
    }
}

}  // namespace se
