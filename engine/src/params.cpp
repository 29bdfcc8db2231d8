// Routes parameter ids to the module that owns each setting. Conversions of
// the shared part table happen here; every other module converts its own.
#include "params.h"

#include <cmath>

#include "dsp.h"
#include "effects.h"
#include "layers.h"
#include "organ.h"
#include "pad.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

// Indexes below this in a layer group belong to the strip table.
constexpr int kStripIndexes = 10;

float asSwitch(float v) { return isSwitchOn(v) ? 1.0f : 0.0f; }
float asInt(float v) { return static_cast<float>(satInt(v)); }
float asClamped(float v, int lo, int hi) { return static_cast<float>(clampInt(satInt(v), lo, hi)); }
// A request for 2 voices becomes 4, and one for 300 becomes 256.
float polyphony(float v) { return asClamped(v, 4, 256); }

// Collects the actions one id leads to, in the order they are added. ParamRoute needs room for
// three, the most that any id produces here: the synth pedal switch reaches the synth module and
// two parts.
class RouteBuilder {
public:
    // unit is the layer for a strip action and the part for a part action; module actions pass 0
    // and carry the full parameter id as their setting.
    void add(ParamTarget t, int unit, int setting, float v) { r_.actions[r_.count++] = {t, unit, setting, v}; }
    void module(ParamTarget t, int id, float v) { add(t, 0, id, v); }
    void part(int p, PartSetting s, float v) { add(ParamTarget::Part, p, static_cast<int>(s), v); }
    ParamRoute done() const { return r_; }

private:
    ParamRoute r_;
};

// The strip table of a layer group; the pedal switch reaches every source of the layer.
void routeStrip(RouteBuilder &b, int layer, int i, float v) {
    // Strip actions carry the index within the layer, not the full id, and their value goes on
    // unconverted.
    switch (i) {
    case SE_STRIP_ON:
    case SE_STRIP_LEVEL:
    case SE_STRIP_PAN:
    case SE_STRIP_TONE:
    case SE_STRIP_FX:
    case SE_STRIP_ON_TAIL: b.add(ParamTarget::Strip, layer, i, v); break;
    case SE_STRIP_SUS:
        switch (layer) {
        case SE_LAYER_PIANO: b.part(SE_PART_PIANO, PartSetting::Sus, asSwitch(v)); break;
        case SE_LAYER_SAMPLE: b.part(SE_PART_SAMPLE, PartSetting::Sus, asSwitch(v)); break;
        case SE_LAYER_ORGAN:
            // Both sources get the switch whichever one is playing, so the pedal behaves the same
            // after a change of sample mode. The module receives the raw value and converts it
            // itself, while the part receives 0 or 1.
            b.module(ParamTarget::Organ, SE_PARAM_ORGAN + SE_STRIP_SUS, v);
            b.part(SE_PART_ORGAN, PartSetting::Sus, asSwitch(v));
            break;
        default:
            b.module(ParamTarget::Synth, SE_PARAM_SYNTH + SE_STRIP_SUS, v);
            b.part(SE_PART_SYNTH_A, PartSetting::Sus, asSwitch(v));
            b.part(SE_PART_SYNTH_B, PartSetting::Sus, asSwitch(v));
            break;
        }
        break;
    default: break;  // 7..9
    }
}

// The part table shared by the piano and sample groups.
void routePartTable(RouteBuilder &b, int part, int i, float v) {
    // Values the sampler takes as whole numbers or switches are converted here; the rest pass
    // through as they came. i counts from the start of the layer group, so the piano and sample
    // groups can share the table.
    switch (i) {
    case SE_PART_RELEASE: b.part(part, PartSetting::Release, v); break;
    case SE_PART_DETUNE: b.part(part, PartSetting::Detune, v); break;
    case SE_PART_DYN: b.part(part, PartSetting::Dyn, asInt(v)); break;
    case SE_PART_SOFT: b.part(part, PartSetting::Soft, asSwitch(v)); break;
    case SE_PART_NOISE: b.part(part, PartSetting::Noise, v); break;
    case SE_PART_VELTRACK: b.part(part, PartSetting::Veltrack, v); break;
    case SE_PART_OFFSET: b.part(part, PartSetting::Offset, v); break;
    case SE_PART_VIBRATO: b.part(part, PartSetting::Vibrato, v); break;
    case SE_PART_FILTER: b.part(part, PartSetting::Filter, asClamped(v, 0, 2)); break;
    case SE_PART_CUTOFF: b.part(part, PartSetting::Cutoff, v); break;
    case SE_PART_POLYPHONY: b.part(part, PartSetting::Polyphony, polyphony(v)); break;
    default: break;
    }
}

// The first ids set the sampler part and those after them, up to SE_PARAM_PIANO_LIDCUT2, the piano
// effects. The tests run in rising order, so the second sees only ids above the part table, and
// anything higher adds no action.
void routePiano(RouteBuilder &b, int id, float v) {
    if (id <= SE_PARAM_PIANO + SE_PART_POLYPHONY)
        routePartTable(b, SE_PART_PIANO, id - SE_PARAM_PIANO, v);
    else if (id <= SE_PARAM_PIANO_LIDCUT2)
        b.module(ParamTarget::PianoFx, id, v);
}

// Ids up to SE_PARAM_ORGAN_SMP belong to the tonewheel organ; release and polyphony apply to the
// sampler part that plays in sample mode.
void routeOrgan(RouteBuilder &b, int id, float v) {
    if (id <= SE_PARAM_ORGAN_SMP)
        b.module(ParamTarget::Organ, id, v);
    else if (id == SE_PARAM_ORGAN_RELEASE)
        b.part(SE_PART_ORGAN, PartSetting::Release, v);
    else if (id == SE_PARAM_ORGAN_POLYPHONY)
        b.part(SE_PART_ORGAN, PartSetting::Polyphony, polyphony(v));
}

void routeSynth(RouteBuilder &b, int id, float v) {
    // Two ranges go to the synth module whole. The ids left over set the two sampler parts of the
    // layer, and the shared polyphony is sent to both, so each part gets the full number and not
    // half of it.
    if (id <= SE_PARAM_SYNTH_POLYPHONY || (id >= SE_PARAM_SYNTH_OSC && id <= SE_PARAM_SYNTH_LB_VOL)) {
        b.module(ParamTarget::Synth, id, v);
        return;
    }
    switch (id) {
    case SE_PARAM_SYNTH_LA_RELEASE: b.part(SE_PART_SYNTH_A, PartSetting::Release, v); break;
    case SE_PARAM_SYNTH_LB_RELEASE: b.part(SE_PART_SYNTH_B, PartSetting::Release, v); break;
    case SE_PARAM_SYNTH_LA_OCT: b.part(SE_PART_SYNTH_A, PartSetting::Transpose, asInt(v)); break;
    case SE_PARAM_SYNTH_LB_OCT: b.part(SE_PART_SYNTH_B, PartSetting::Transpose, asInt(v)); break;
    case SE_PARAM_SYNTH_LAYERS_POLYPHONY:
        b.part(SE_PART_SYNTH_A, PartSetting::Polyphony, polyphony(v));
        b.part(SE_PART_SYNTH_B, PartSetting::Polyphony, polyphony(v));
        break;
    default: break;  // 327..329
    }
}

void routeLayer(RouteBuilder &b, int layer, int id, float v) {
    const int i = id - SE_PARAM_LAYER(layer);
    // Strip ids are caught first, so the layer's own router sees only indexes of 10 and above.
    if (i < kStripIndexes) {
        routeStrip(b, layer, i, v);
        return;
    }
    switch (layer) {
    case SE_LAYER_PIANO: routePiano(b, id, v); break;
    case SE_LAYER_SAMPLE:
        // The sample layer has nothing beyond the part table, so higher indexes are dropped.
        if (i <= SE_PART_POLYPHONY) routePartTable(b, SE_PART_SAMPLE, i, v);
        break;
    case SE_LAYER_ORGAN: routeOrgan(b, id, v); break;
    default: routeSynth(b, id, v); break;
    }
}

// Release and polyphony belong to the sampler part that plays the pad, while volume, fade, reset
// and on belong to the pad's own level stage.
void routePad(RouteBuilder &b, int id, float v) {
    switch (id) {
    case SE_PARAM_PAD_RELEASE: b.part(SE_PART_PAD, PartSetting::Release, v); break;
    case SE_PARAM_PAD_POLYPHONY: b.part(SE_PART_PAD, PartSetting::Polyphony, polyphony(v)); break;
    case SE_PARAM_PAD_VOLUME:
    case SE_PARAM_PAD_FADE:
    case SE_PARAM_PAD_RESET:
    case SE_PARAM_PAD_ON: b.module(ParamTarget::Pad, id, v); break;
    default: break;
    }
}

// Effect blocks of ten ids each: modulation, delay, amp, compressor, reverb, EQ.
bool effectListed(int id) {
    constexpr int kLastId[] = {SE_PARAM_FX1_AMOUNT, SE_PARAM_FX2_TAPE,    SE_PARAM_AMP_TREBLE,
                               SE_PARAM_COMP_RATIO, SE_PARAM_REV_CHORALE, SE_PARAM_EQ_HIGH};
    // An id 23 above SE_PARAM_FX falls in block 2 and is compared with SE_PARAM_AMP_TREBLE. The
    // caller has already ruled out ids below SE_PARAM_FX, and the block < 6 test must stay first
    // because it guards the array read.
    const int block = (id - SE_PARAM_FX) / 10;
    return block < 6 && id <= kLastId[block];
}

void apply(const ParamAction &a) {
    switch (a.target) {
    case ParamTarget::Master: masterSet(a.setting, a.value); break;
    case ParamTarget::Strip:
        // The voice count is taken only for SE_STRIP_ON_TAIL, at the moment the action is applied;
        // the other strip settings are passed 0.
        stripSet(a.unit, a.setting, a.value, a.setting == SE_STRIP_ON_TAIL ? layerActiveVoices(a.unit) : 0);
        break;
    case ParamTarget::Part: partSet(a.unit, static_cast<PartSetting>(a.setting), a.value); break;
    case ParamTarget::PianoFx: pianoFxSet(a.setting, a.value); break;
    case ParamTarget::Organ: organSet(a.setting, a.value); break;
    case ParamTarget::Synth: synthSet(a.setting, a.value); break;
    case ParamTarget::Effects: effectsSet(a.setting, a.value); break;
    case ParamTarget::Pad: padSet(a.setting, a.value); break;
    }
}

}  // namespace

// Works out the actions without carrying them out; applyParam does that. An id that no table lists
// gives a route without actions, so it is ignored rather than reported.
ParamRoute routeParam(int id, float value) noexcept {
    RouteBuilder b;
    // A NaN or infinity stops here for every id, so the conversions below and the setters behind
    // applyParam do not receive one.
    if (!std::isfinite(value)) return b.done();
    if (id == SE_PARAM_MASTER_VOLUME || id == SE_PARAM_MASTER_TEMPO) {
        b.module(ParamTarget::Master, id, value);
    } else if (id >= SE_PARAM_PIANO && id < SE_PARAM_FX) {
        // Each layer owns a hundred ids, so one that is 250 above SE_PARAM_PIANO belongs to layer
        // 2.
        routeLayer(b, (id - SE_PARAM_PIANO) / 100, id, value);
    } else if (id >= SE_PARAM_FX && id < SE_PARAM_PAD) {
        if (effectListed(id)) b.module(ParamTarget::Effects, id, value);
    } else if (id >= SE_PARAM_PAD && id < SE_PARAM_PAD + 100) {
        routePad(b, id, value);
    }
    return b.done();
}

void applyParam(int id, float value) noexcept {
    ParamRoute r = routeParam(id, value);
    // Actions run in the order they were added, so for the organ and synth pedal switches the
    // module is set before its sampler parts.
    for (int k = 0; k < r.count; ++k) apply(r.actions[k]);
}

}  // namespace se
