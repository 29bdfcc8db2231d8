// Instrument table exports. Empty until built.
#include "instruments.h"

extern "C" {
SE_API int32_t se_tamanho_regiao(void) { return static_cast<int32_t>(sizeof(SeRegion)); }
SE_API int32_t se_inst_create(const SeRegion *, int32_t count, const float *, int32_t) { return count <= 0 ? -1 : -3; }
SE_API void se_inst_global(int32_t, int32_t, float, float, float) {}
SE_API int32_t se_inst_regiao(int32_t, int32_t, const SeRegion *) { return 0; }
SE_API int32_t se_inst_free(int32_t) { return 1; }
SE_API int32_t se_slot(int32_t, int32_t) { return 0; }
}
