// The sampler parts' state: reset, settings, slot changes and the voice
// life steps shared by the event and render sides.
#include <cmath>

#include "dsp.h"
#include "sampler/part.h"

namespace se {

// Holds the parts' state and the steps that change it. A voice leaves in two stages: releaseVoice
// starts a fade and keeps it active and counted, while endVoice frees the slot and lowers both
// counts. partsInit must run before the first note, since an all-zero part has a polyphony of 0.
SePart gParts[kParts];

void releaseVoice(SeVoice &v, float seconds) {
    v.released = 1;
    v.stage = kRelease;
    v.releaseCountdown = 0;
    // After `seconds` the level has fallen to e^-5.3, about 0.5% or -46 dB; `seconds` must be
    // above 0.
    v.releaseFactor = std::exp(-5.3f / (seconds * gRate));
    // A sustain loop ends here and the sample runs on towards its end; forward again, since the
    // loop may have been playing backwards.
    if (v.region->loopMode == kLoopSustain) {
        v.looping = 0;
        v.direction = 1.0;
    }
}

void endVoice(SePart &p, SeVoice &v) {
    v.active = 0;
    sharedAdd(p.voiceCount, -1);
    // Release order keeps the voice's last reads of the instrument ahead of the lowered count, for
    // a thread that acquires it before freeing.
    v.instrument->activeVoices.fetch_sub(1, std::memory_order_release);
}

void partsInit() noexcept {
    for (int i = 0; i < kParts; ++i) {
        SePart &p = gParts[i];
        // Voices cut by a restart give back their instruments' counts, or
        // those instruments could never be freed.
        for (SeVoice &v : p.voices) {
            if (v.active) endVoice(p, v);
        }
        p = SePart{};
        p.pedalEnabled = i == SE_PART_PAD ? 0 : 1;
        p.releaseTime = i == SE_PART_PAD ? 2.5f : 0.45f;
        p.velocitySensitivity = 100.0f;
        p.velocityCurve = 2;
        p.cutoff = 8000.0f;
        p.polyphony = 64;
        // 0 is a valid key, so -1 marks a note that has none.
        for (int16_t &m : p.noteMap) m = -1;
        p.noiseEnabled = i == SE_PART_PIANO ? 1 : 0;
    }
}

void partSet(int part, PartSetting setting, float value) noexcept {
    SePart &p = gParts[part];
    switch (setting) {
    case PartSetting::Sus: p.pedalEnabled = value > 0.5f; break;
    case PartSetting::Release: p.releaseTime = value; break;
    case PartSetting::Detune: p.detune = value; break;
    case PartSetting::Dyn: p.velocityCurve = satInt(value); break;
    case PartSetting::Soft: p.soft = value > 0.5f; break;
    case PartSetting::Noise: p.noiseLevel = value; break;
    case PartSetting::Veltrack: p.velocitySensitivity = value; break;
    case PartSetting::Offset: p.startOffset = value; break;
    case PartSetting::Vibrato: p.vibratoDepth = value; break;
    case PartSetting::Filter: p.filterMode = satInt(value); break;
    case PartSetting::Cutoff: p.cutoff = value; break;
    case PartSetting::Polyphony: p.polyphony = satInt(value); break;
    case PartSetting::Transpose: p.transpose = satInt(value); break;
    }
}

void partSetTuning(int part, float cents) noexcept {
    if (std::isfinite(cents)) gParts[part].tuning = limitCents(cents);
}

void partSetWheelVibrato(int part, float amount) noexcept {
    if (std::isfinite(amount)) gParts[part].wheelVibrato = amount;
}

void partSetInstrument(int part, SeInstrument *instrument) noexcept {
    SePart &p = gParts[part];
    p.instrument = instrument;
    // The new instrument starts its sequences at position 1; voices still sounding keep their own
    // instrument pointer.
    for (uint16_t &c : p.roundRobin) c = 0;
}

int partActiveVoices(int part) noexcept { return sharedRead(gParts[part].voiceCount); }

float partSustainLevel(int part) noexcept {
    const SePart &p = gParts[part];
    return p.pedalEnabled ? p.pedalLevel : 0.0f;
}

}  // namespace se
