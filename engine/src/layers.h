// The sound sources behind each note layer (SE_LAYER_ names): the sampler
// parts, and for the organ and the synth their own voices. Audio thread.
#pragma once

namespace se {

// The sounding voices of a layer, summed over its sources.
int layerActiveVoices(int layer) noexcept;

}  // namespace se
