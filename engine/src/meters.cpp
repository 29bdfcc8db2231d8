// Meters, scope and recorder exports. Empty until built.
#include "meters.h"

#include "orvalis_engine.h"

namespace se {

CallbackTiming gTiming;

void recorderTap(const float *, int) noexcept {}

}  // namespace se

extern "C" {
SE_API void se_meters(float *) {}
SE_API int32_t se_scope(float *, int32_t count) { return count <= 0 ? count : 0; }
SE_API int32_t se_rec_start(void) { return 0; }
SE_API void se_rec_stop(void) {}
SE_API int32_t se_rec_read(float *, int32_t) { return 0; }
}
