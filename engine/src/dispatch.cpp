// Applies one event from the ring to the sound sources, on the audio thread.
#include "dsp.h"
#include "effects.h"
#include "organ.h"
#include "params.h"
#include "ring.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

enum Layer { kPiano = 0, kOrgan = 1, kSynth = 2, kSample = 3, kPad = 4 };

bool validNote(int n) { return n >= 0 && n < 128; }

void noteOn(int layer, int n, int v) {
    if (!validNote(n)) return;
    switch (layer) {
    case kPiano: partNoteOn(0, n, v); break;
    case kSample: partNoteOn(1, n, v); break;
    case kPad: partNoteOn(5, n, v); break;
    case kOrgan:
        if (organSampleMode())
            partNoteOn(4, n, v);
        else
            organNoteOn(n);
        break;
    case kSynth:
        if (synthOscillatorsOn()) synthNoteOn(n, v);
        if (synthLayerOn(0)) partNoteOn(2, n, v);
        if (synthLayerOn(1)) partNoteOn(3, n, v);
        break;
    default: break;
    }
}

void noteOff(int layer, int n) {
    if (!validNote(n)) return;
    switch (layer) {
    case kPiano: partKeyOff(0, n); break;
    case kSample: partKeyOff(1, n); break;
    case kPad: partKeyOff(5, n); break;
    case kOrgan:
        organNoteOff(n);
        partKeyOff(4, n);
        break;
    case kSynth:
        synthNoteOff(n);
        partKeyOff(2, n);
        partKeyOff(3, n);
        break;
    default: break;
    }
}

void pedal(int layer, float x) {
    switch (layer) {
    case kPiano: partPedal(0, x); break;
    case kSample: partPedal(1, x); break;
    case kOrgan:
        organPedal(x);
        partPedal(4, x);
        break;
    case kSynth:
        synthPedal(x);
        partPedal(2, x);
        partPedal(3, x);
        break;
    default: break;
    }
}

void control(int layer, int c, int v, int previous) {
    switch (layer) {
    case kPiano: partControlChange(0, c, v, previous); break;
    case kSample: partControlChange(1, c, v, previous); break;
    case kOrgan: partControlChange(4, c, v, previous); break;
    case kSynth:
        partControlChange(2, c, v, previous);
        partControlChange(3, c, v, previous);
        break;
    default: break;
    }
}

void tuning(int layer, float cents) {
    switch (layer) {
    case kPiano: partSetTuning(0, cents); break;
    case kSample: partSetTuning(1, cents); break;
    case kPad: partSetTuning(5, cents); break;
    case kOrgan:
        organSetTuning(cents);
        partSetTuning(4, cents);
        break;
    case kSynth:
        partSetTuning(2, cents);
        partSetTuning(3, cents);
        synthSetTuning(cents);
        break;
    default: break;
    }
}

void wheel(int mask, float x) {
    effectsSetReverbWheel((mask & 2) ? x : 0.0f);
    float vibrato = (mask & 4) ? x : 0.0f;
    synthSetWheel((mask & 1) ? x : 0.0f, vibrato);
    for (int p = 0; p < 5; ++p) partSetWheelVibrato(p, vibrato);
}

void panic(int mode) {
    for (int p = 0; p < kParts; ++p) partPanic(p, mode);
    organPanic();
    synthPanic(mode);
}

}  // namespace

void dispatchEvent(const SeEvent &ev) noexcept {
    switch (ev.type) {
    case kNoteOn: noteOn(ev.a, ev.b, ev.c); break;
    case kNoteOff: noteOff(ev.a, ev.b); break;
    case kPedal: pedal(ev.a, ev.x); break;
    case kControl: control(ev.a, ev.b, ev.c, satInt(ev.x)); break;
    case kTuning: tuning(ev.a, ev.x); break;
    case kWheel: wheel(ev.a, ev.x); break;
    case kParam: applyParam(ev.a, ev.x); break;
    case kSlot: partSetInstrument(clampInt(ev.a, 0, kParts - 1), ev.instrument); break;
    case kPanic: panic(ev.a); break;
    default: break;
    }
}

}  // namespace se
