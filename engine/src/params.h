// Engine parameter ids (the SE_PARAM_ names of orvalis_engine.h): where each
// one lands.
#pragma once

#include "orvalis_engine.h"

namespace se {

// Where one parameter id lands. The router converts the values of the shared
// sampler part table; strips, organ, synth, pad, master and effects receive
// the raw value and convert their own tables.
enum class ParamTarget { Master, Strip, Part, PianoFx, Organ, Synth, Effects, Pad };

struct ParamAction {
    ParamTarget target;
    int unit;     // the layer of a strip or the part number; 0 for single modules
    int setting;  // strip index (SE_STRIP_), PartSetting, or the id itself for single modules
    float value;
};

struct ParamRoute {
    int count = 0;  // 0: the id is not listed and is ignored
    ParamAction actions[3];
};

// Pure routing of one (id, value) pair; non-finite values route nowhere.
ParamRoute routeParam(int id, float value) noexcept;

// Audio thread: applies one parameter event. Unknown ids are ignored.
void applyParam(int id, float value) noexcept;

}  // namespace se
