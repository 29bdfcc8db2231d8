// Producers of playing events: each enqueues one record and returns.
#include "orvalis_engine.h"
#include "ring.h"

using se::SeEvent;

namespace {
// The last field, the instrument, is null for every event made here.
void push(int32_t type, int32_t a, int32_t b, int32_t c, float x) { se::ringPush(SeEvent{type, a, b, c, x, nullptr}); }
}  // namespace

extern "C" {
SE_API void se_note_on(int32_t layer, int32_t note, int32_t velocity) {
    push(se::kNoteOn, layer, note, velocity, 0.0f);
}
SE_API void se_note_off(int32_t layer, int32_t note) { push(se::kNoteOff, layer, note, 0, 0.0f); }
// The pedal state is sent twice, as an integer in `b` and a level in `x`; dispatchEvent() passes
// on only `x`.
SE_API void se_pedal(int32_t layer, int32_t on) { push(se::kPedal, layer, on, 0, on != 0 ? 1.0f : 0.0f); }
// A half-pressed pedal keeps its exact level: 0.4 travels as `b` = 0 and `x` = 0.4.
SE_API void se_pedal_nivel(int32_t layer, float level) { push(se::kPedal, layer, level >= 0.5f ? 1 : 0, 0, level); }
SE_API void se_cc(int32_t layer, int32_t controller, int32_t value, int32_t previous) {
    // Layer, controller and value fill the three integer fields, so the previous value goes in the
    // float.
    push(se::kControl, layer, controller, value, static_cast<float>(previous));
}
SE_API void se_afinacao(int32_t layer, float cents) { push(se::kTuning, layer, 0, 0, cents); }
SE_API void se_roda(int32_t mask, float position) { push(se::kWheel, mask, 0, 0, position); }
SE_API void se_param(int32_t id, float value) { push(se::kParam, id, 0, 0, value); }
SE_API void se_panic(int32_t mode) { push(se::kPanic, mode, 0, 0, 0.0f); }
}
