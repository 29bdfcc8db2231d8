// Engine parameter ids: id = group * 100 + index.
#pragma once

namespace se {

// Where one parameter id lands. The router converts the values of the shared
// sampler part table; strips, organ, synth, pad, master and effects receive
// the raw value and convert their own tables.
enum class ParamTarget { Master, Strip, Part, PianoFx, Organ, Synth, Effects, Pad };

struct ParamAction {
    ParamTarget target;
    int unit;   // strip or part number; 0 for single modules
    int index;  // the module's index (a PartSetting for parts)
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
