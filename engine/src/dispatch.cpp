// Applies one event from the ring to the sound sources of its layer, on the
// audio thread.
#include "dsp.h"
#include "effects.h"
#include "layers.h"
#include "organ.h"
#include "orvalis_engine.h"
#include "params.h"
#include "ring.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

// Notes outside 0 to 127 are dropped here, for note-on and note-off alike, before a sound source
// sees them.
bool validNote(int n) { return n >= 0 && n < 128; }

void noteOn(int layer, int n, int v) {
    if (!validNote(n)) return;
    switch (layer) {
    case SE_LAYER_PIANO: partNoteOn(SE_PART_PIANO, n, v); break;
    case SE_LAYER_SAMPLE: partNoteOn(SE_PART_SAMPLE, n, v); break;
    case SE_LAYER_PAD: partNoteOn(SE_PART_PAD, n, v); break;
    case SE_LAYER_ORGAN:
        // The organ starts a key on one source only: the sampled part, or organNoteOn(), which is
        // given no velocity.
        if (organSampleMode())
            partNoteOn(SE_PART_ORGAN, n, v);
        else
            organNoteOn(n);
        break;
    case SE_LAYER_SYNTH:
        // Three independent tests, not a choice: one key can start the oscillators and both
        // sampled parts together, or nothing when all are off.
        if (synthOscillatorsOn()) synthNoteOn(n, v);
        if (synthLayerOn(0)) partNoteOn(SE_PART_SYNTH_A, n, v);
        if (synthLayerOn(1)) partNoteOn(SE_PART_SYNTH_B, n, v);
        break;
    default: break;
    }
}

void noteOff(int layer, int n) {
    if (!validNote(n)) return;
    switch (layer) {
    case SE_LAYER_PIANO: partKeyOff(SE_PART_PIANO, n); break;
    case SE_LAYER_SAMPLE: partKeyOff(SE_PART_SAMPLE, n); break;
    case SE_LAYER_PAD: partKeyOff(SE_PART_PAD, n); break;
    case SE_LAYER_ORGAN:
        // The release goes to both organ sources without asking organSampleMode(), so a key
        // pressed in one mode still ends if the mode changed while it was held.
        organNoteOff(n);
        partKeyOff(SE_PART_ORGAN, n);
        break;
    case SE_LAYER_SYNTH:
        // As with the organ, all three sources get the release whatever is switched on now;
        // repeating the tests from noteOn() could leave a note sounding after its source was
        // switched off.
        synthNoteOff(n);
        partKeyOff(SE_PART_SYNTH_A, n);
        partKeyOff(SE_PART_SYNTH_B, n);
        break;
    default: break;
    }
}

// The pad has no case here, so a pedal event addressed to it does nothing.
void pedal(int layer, float x) {
    switch (layer) {
    case SE_LAYER_PIANO: partPedal(SE_PART_PIANO, x); break;
    case SE_LAYER_SAMPLE: partPedal(SE_PART_SAMPLE, x); break;
    case SE_LAYER_ORGAN:
        organPedal(x);
        partPedal(SE_PART_ORGAN, x);
        break;
    case SE_LAYER_SYNTH:
        synthPedal(x);
        partPedal(SE_PART_SYNTH_A, x);
        partPedal(SE_PART_SYNTH_B, x);
        break;
    default: break;
    }
}

// Controllers reach sampled parts only: the organ's and synth's own generators are not told, and
// the pad layer is ignored.
void control(int layer, int c, int v, int previous) {
    switch (layer) {
    case SE_LAYER_PIANO: partControlChange(SE_PART_PIANO, c, v, previous); break;
    case SE_LAYER_SAMPLE: partControlChange(SE_PART_SAMPLE, c, v, previous); break;
    case SE_LAYER_ORGAN: partControlChange(SE_PART_ORGAN, c, v, previous); break;
    case SE_LAYER_SYNTH:
        partControlChange(SE_PART_SYNTH_A, c, v, previous);
        partControlChange(SE_PART_SYNTH_B, c, v, previous);
        break;
    default: break;
    }
}

void tuning(int layer, float cents) {
    switch (layer) {
    case SE_LAYER_PIANO: partSetTuning(SE_PART_PIANO, cents); break;
    case SE_LAYER_SAMPLE: partSetTuning(SE_PART_SAMPLE, cents); break;
    case SE_LAYER_PAD: partSetTuning(SE_PART_PAD, cents); break;
    case SE_LAYER_ORGAN:
        organSetTuning(cents);
        partSetTuning(SE_PART_ORGAN, cents);
        break;
    case SE_LAYER_SYNTH:
        partSetTuning(SE_PART_SYNTH_A, cents);
        partSetTuning(SE_PART_SYNTH_B, cents);
        synthSetTuning(cents);
        break;
    default: break;
    }
}

// A target missing from the mask is set to 0 rather than left alone, so taking the wheel off it
// returns it to rest at the next wheel event. With only SE_WHEEL_CUTOFF set and x = 0.7, cutoff
// gets 0.7 while reverb and vibrato get 0.
void wheel(int mask, float x) {
    effectsSetReverbWheel((mask & SE_WHEEL_REVERB) ? x : 0.0f);
    float vibrato = (mask & SE_WHEEL_VIBRATO) ? x : 0.0f;
    synthSetWheel((mask & SE_WHEEL_CUTOFF) ? x : 0.0f, vibrato);
    // The bound relies on the parts' numbering: a part numbered after the pad would get no vibrato
    // either.
    for (int p = 0; p < SE_PART_PAD; ++p) partSetWheelVibrato(p, vibrato);  // not the pad
}

// Reaches every part and both generators regardless of layer; organPanic() is not given the mode.
void panic(int mode) {
    for (int p = 0; p < SE_PARTS; ++p) partPanic(p, mode);
    organPanic();
    synthPanic(mode);
}

}  // namespace

int layerActiveVoices(int layer) noexcept {
    switch (layer) {
    case SE_LAYER_PIANO: return partActiveVoices(SE_PART_PIANO);
    case SE_LAYER_ORGAN: return organActiveVoices() + partActiveVoices(SE_PART_ORGAN);
    case SE_LAYER_SYNTH:
        return synthActiveVoices() + partActiveVoices(SE_PART_SYNTH_A) + partActiveVoices(SE_PART_SYNTH_B);
    case SE_LAYER_SAMPLE: return partActiveVoices(SE_PART_SAMPLE);
    case SE_LAYER_PAD: return partActiveVoices(SE_PART_PAD);
    default: return 0;
    }
}

void releaseHeldBackNotes() noexcept {
    partsReleaseDue();
    organReleaseDue();
    synthReleaseDue();
}

// The meaning of `a` depends on the type: a layer for notes, pedal, controllers and tuning, a mask
// for the wheel, an id for parameters, a part for slots and a mode for panic. An unknown type is
// ignored.
void dispatchEvent(const SeEvent &ev) noexcept {
    switch (ev.type) {
    case kNoteOn: noteOn(ev.a, ev.b, ev.c); break;
    case kNoteOff: noteOff(ev.a, ev.b); break;
    case kPedal: pedal(ev.a, ev.x); break;
    // The controller's previous value travels in the float field; satInt() turns it back into an
    // integer.
    case kControl: control(ev.a, ev.b, ev.c, satInt(ev.x)); break;
    case kTuning: tuning(ev.a, ev.x); break;
    case kWheel: wheel(ev.a, ev.x); break;
    case kParam: applyParam(ev.a, ev.x); break;
    // An out-of-range part is clamped, not dropped: -1 sets the instrument of part 0.
    case kSlot: partSetInstrument(clampInt(ev.a, 0, SE_PARTS - 1), ev.instrument); break;
    case kPanic: panic(ev.a); break;
    default: break;
    }
}

}  // namespace se
