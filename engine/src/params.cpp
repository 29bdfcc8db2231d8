// Routes parameter ids to the module that owns each setting. Conversions of
// the shared part table happen here; every other module converts its own.
#include "params.h"

#include <cmath>

#include "dsp.h"
#include "effects.h"
#include "organ.h"
#include "pad.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

constexpr int kLayerPiano = 1, kLayerOrgan = 2, kLayerSynth = 3, kLayerSample = 4;

float asSwitch(float v) { return isSwitchOn(v) ? 1.0f : 0.0f; }
float asInt(float v) { return static_cast<float>(satInt(v)); }
float asClamped(float v, int lo, int hi) { return static_cast<float>(clampInt(satInt(v), lo, hi)); }
float polyphony(float v) { return asClamped(v, 4, 256); }

class RouteBuilder {
public:
    void add(ParamTarget t, int unit, int index, float v) { r_.actions[r_.count++] = {t, unit, index, v}; }
    void part(int p, PartSetting s, float v) { add(ParamTarget::Part, p, static_cast<int>(s), v); }
    ParamRoute done() const { return r_; }

private:
    ParamRoute r_;
};

// Indexes 0..6 of a layer group; 5 (pedal enabled) reaches every source of the layer.
void routeStrip(RouteBuilder &b, int layer, int i, float v) {
    switch (i) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6: b.add(ParamTarget::Strip, layer - 1, i, v); break;
    case 5:
        switch (layer) {
        case kLayerPiano: b.part(0, PartSetting::Sus, asSwitch(v)); break;
        case kLayerSample: b.part(1, PartSetting::Sus, asSwitch(v)); break;
        case kLayerOrgan:
            b.add(ParamTarget::Organ, 0, 5, v);
            b.part(4, PartSetting::Sus, asSwitch(v));
            break;
        default:
            b.add(ParamTarget::Synth, 0, 5, v);
            b.part(2, PartSetting::Sus, asSwitch(v));
            b.part(3, PartSetting::Sus, asSwitch(v));
            break;
        }
        break;
    default: break;  // 7..9
    }
}

// Indexes 10..20 shared by the piano (part 0) and sample (part 1) layers.
void routePartTable(RouteBuilder &b, int part, int i, float v) {
    switch (i) {
    case 10: b.part(part, PartSetting::Release, v); break;
    case 11: b.part(part, PartSetting::Detune, v); break;
    case 12: b.part(part, PartSetting::Dyn, asInt(v)); break;
    case 13: b.part(part, PartSetting::Soft, asSwitch(v)); break;
    case 14: b.part(part, PartSetting::Noise, v); break;
    case 15: b.part(part, PartSetting::Veltrack, v); break;
    case 16: b.part(part, PartSetting::Offset, v); break;
    case 17: b.part(part, PartSetting::Vibrato, v); break;
    case 18: b.part(part, PartSetting::Filter, asClamped(v, 0, 2)); break;
    case 19: b.part(part, PartSetting::Cutoff, v); break;
    case 20: b.part(part, PartSetting::Polyphony, polyphony(v)); break;
    default: break;
    }
}

void routeOrgan(RouteBuilder &b, int i, float v) {
    if (i <= 26)
        b.add(ParamTarget::Organ, 0, i, v);
    else if (i == 27)
        b.part(4, PartSetting::Release, v);
    else if (i == 28)
        b.part(4, PartSetting::Polyphony, polyphony(v));
}

void routeSynth(RouteBuilder &b, int i, float v) {
    if (i <= 26 || (i >= 30 && i <= 34)) {
        b.add(ParamTarget::Synth, 0, i, v);
        return;
    }
    switch (i) {
    case 35: b.part(2, PartSetting::Release, v); break;
    case 36: b.part(3, PartSetting::Release, v); break;
    case 37: b.part(2, PartSetting::Transpose, asInt(v)); break;
    case 38: b.part(3, PartSetting::Transpose, asInt(v)); break;
    case 39:
        b.part(2, PartSetting::Polyphony, polyphony(v));
        b.part(3, PartSetting::Polyphony, polyphony(v));
        break;
    default: break;  // 27..29
    }
}

void routeLayer(RouteBuilder &b, int layer, int i, float v) {
    if (i < 10) {
        routeStrip(b, layer, i, v);
        return;
    }
    switch (layer) {
    case kLayerPiano:
        if (i <= 20)
            routePartTable(b, 0, i, v);
        else if (i <= 25)
            b.add(ParamTarget::PianoFx, 0, i, v);
        break;
    case kLayerSample:
        if (i <= 20) routePartTable(b, 1, i, v);
        break;
    case kLayerOrgan: routeOrgan(b, i, v); break;
    default: routeSynth(b, i, v); break;
    }
}

void routePad(RouteBuilder &b, int i, float v) {
    switch (i) {
    case 1: b.part(5, PartSetting::Release, v); break;
    case 4: b.part(5, PartSetting::Polyphony, polyphony(v)); break;
    case 0:
    case 2:
    case 3:
    case 5: b.add(ParamTarget::Pad, 0, i, v); break;
    default: break;
    }
}

// Effect blocks of ten ids each: modulation, delay, amp, compressor, reverb, EQ.
bool effectListed(int i) {
    constexpr int kLastIndex[] = {3, 5, 4, 2, 4, 6};
    int block = i / 10;
    return block < 6 && i % 10 <= kLastIndex[block];
}

int layerVoices(int layer) {
    switch (layer) {
    case kLayerPiano: return partActiveVoices(0);
    case kLayerOrgan: return organActiveVoices() + partActiveVoices(4);
    case kLayerSynth: return synthActiveVoices() + partActiveVoices(2) + partActiveVoices(3);
    default: return partActiveVoices(1);
    }
}

void apply(const ParamAction &a) {
    switch (a.target) {
    case ParamTarget::Master: masterSet(a.index, a.value); break;
    case ParamTarget::Strip: stripSet(a.unit, a.index, a.value, a.index == 6 ? layerVoices(a.unit + 1) : 0); break;
    case ParamTarget::Part: partSet(a.unit, static_cast<PartSetting>(a.index), a.value); break;
    case ParamTarget::PianoFx: pianoFxSet(a.index, a.value); break;
    case ParamTarget::Organ: organSet(a.index, a.value); break;
    case ParamTarget::Synth: synthSet(a.index, a.value); break;
    case ParamTarget::Effects: effectsSet(a.index, a.value); break;
    case ParamTarget::Pad: padSet(a.index, a.value); break;
    }
}

}  // namespace

ParamRoute routeParam(int id, float value) noexcept {
    RouteBuilder b;
    if (!std::isfinite(value)) return b.done();
    int g = id / 100;
    int i = id % 100;
    if (id >= -99 && id <= 99) {
        if (i == 0 || i == 1) b.add(ParamTarget::Master, 0, i, value);
    } else if (g >= kLayerPiano && g <= kLayerSample) {
        routeLayer(b, g, i, value);
    } else if (g == 5) {
        if (effectListed(i)) b.add(ParamTarget::Effects, 0, i, value);
    } else if (g == 6) {
        routePad(b, i, value);
    }
    return b.done();
}

void applyParam(int id, float value) noexcept {
    ParamRoute r = routeParam(id, value);
    for (int k = 0; k < r.count; ++k) apply(r.actions[k]);
}

}  // namespace se
