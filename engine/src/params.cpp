// Routes parameter ids to the module that owns each setting. Conversions of
// the shared part table happen here; each module converts its own table.
#include "params.h"

#include "dsp.h"
#include "effects.h"
#include "organ.h"
#include "pad.h"
#include "sampler.h"
#include "synth.h"

namespace se {
namespace {

constexpr int kLayerPiano = 1, kLayerOrgan = 2, kLayerSynth = 3, kLayerSample = 4;

float polyphony(float v) { return static_cast<float>(clampInt(satInt(v), 4, 256)); }

int layerVoices(int layer) {
    switch (layer) {
    case kLayerPiano: return partActiveVoices(0);
    case kLayerOrgan: return organActiveVoices() + partActiveVoices(4);
    case kLayerSynth: return synthActiveVoices() + partActiveVoices(2) + partActiveVoices(3);
    default: return partActiveVoices(1);
    }
}

void setSustain(int layer, float v) {
    float on = isSwitchOn(v) ? 1.0f : 0.0f;
    switch (layer) {
    case kLayerPiano: partSet(0, PartSetting::Sus, on); break;
    case kLayerSample: partSet(1, PartSetting::Sus, on); break;
    case kLayerOrgan:
        organSet(5, v);
        partSet(4, PartSetting::Sus, on);
        break;
    default:
        synthSet(5, v);
        partSet(2, PartSetting::Sus, on);
        partSet(3, PartSetting::Sus, on);
        break;
    }
}

// Indexes 10..20 shared by the piano (part 0) and sample (part 1) layers.
void setPartTable(int part, int i, float v) {
    switch (i) {
    case 10: partSet(part, PartSetting::Release, v); break;
    case 11: partSet(part, PartSetting::Detune, v); break;
    case 12: partSet(part, PartSetting::Dyn, static_cast<float>(satInt(v))); break;
    case 13: partSet(part, PartSetting::Soft, isSwitchOn(v) ? 1.0f : 0.0f); break;
    case 14: partSet(part, PartSetting::Noise, v); break;
    case 15: partSet(part, PartSetting::Veltrack, v); break;
    case 16: partSet(part, PartSetting::Offset, v); break;
    case 17: partSet(part, PartSetting::Vibrato, v); break;
    case 18: partSet(part, PartSetting::Filter, static_cast<float>(clampInt(satInt(v), 0, 2))); break;
    case 19: partSet(part, PartSetting::Cutoff, v); break;
    case 20: partSet(part, PartSetting::Polyphony, polyphony(v)); break;
    default: break;
    }
}

void setOrgan(int i, float v) {
    switch (i) {
    case 27: partSet(4, PartSetting::Release, v); break;
    case 28: partSet(4, PartSetting::Polyphony, polyphony(v)); break;
    default: organSet(i, v); break;
    }
}

void setSynth(int i, float v) {
    switch (i) {
    case 35: partSet(2, PartSetting::Release, v); break;
    case 36: partSet(3, PartSetting::Release, v); break;
    case 37: partSet(2, PartSetting::Transpose, static_cast<float>(satInt(v))); break;
    case 38: partSet(3, PartSetting::Transpose, static_cast<float>(satInt(v))); break;
    case 39:
        partSet(2, PartSetting::Polyphony, polyphony(v));
        partSet(3, PartSetting::Polyphony, polyphony(v));
        break;
    default: synthSet(i, v); break;
    }
}

void setLayer(int layer, int i, float v) {
    if (i < 10) {
        if (i == 5) setSustain(layer, v);
        else if (i <= 4 || i == 6) stripSet(layer - 1, i, v, i == 6 ? layerVoices(layer) : 0);
        return;
    }
    switch (layer) {
    case kLayerPiano:
        if (i <= 20) setPartTable(0, i, v);
        else if (i <= 25) pianoFxSet(i, v);
        break;
    case kLayerSample:
        if (i <= 20) setPartTable(1, i, v);
        break;
    case kLayerOrgan: setOrgan(i, v); break;
    default: setSynth(i, v); break;
    }
}

void setPad(int i, float v) {
    switch (i) {
    case 1: partSet(5, PartSetting::Release, v); break;
    case 4: partSet(5, PartSetting::Polyphony, polyphony(v)); break;
    default: padSet(i, v); break;
    }
}

}  // namespace

void applyParam(int id, float value) noexcept {
    int g = id / 100;
    int i = id % 100;
    if (id >= -99 && id <= 99) {
        if (i == 0 || i == 1) masterSet(i, value);
    } else if (g >= 1 && g <= 4) {
        setLayer(g, i, value);
    } else if (g == 5) {
        effectsSet(i, value);
    } else if (g == 6) {
        setPad(i, value);
    }
}

}  // namespace se
