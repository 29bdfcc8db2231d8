// Engine parameter ids: id = group * 100 + index.
#pragma once

namespace se {

// Audio thread: applies one parameter event. Unknown ids are ignored.
void applyParam(int id, float value) noexcept;

}  // namespace se
