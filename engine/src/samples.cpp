// Sample table exports. Empty until built.
#include "orvalis_engine.h"

extern "C" {
SE_API int32_t se_sample_decode(const void *, int32_t, SeSampleInfo *) { return -1; }
SE_API int32_t se_sample_pcm16(const int16_t *, int32_t, int32_t, int32_t) { return -1; }
SE_API int32_t se_sample_float(const float *, int32_t, int32_t, int32_t) { return -1; }
SE_API int32_t se_sample_free(int32_t) { return 0; }
SE_API int64_t se_mem_bytes(void) { return 0; }
SE_API int32_t se_sample_autoloop(int32_t, int32_t *) { return 0; }
SE_API float se_sample_pitch(int32_t) { return -1.0f; }
SE_API int32_t se_sample_reverso(int32_t) { return -1; }
SE_API int32_t se_sample_loopxf(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
}
