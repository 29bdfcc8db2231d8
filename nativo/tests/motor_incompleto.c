/*
 * Defines one function, which returns the constant 376 to any caller.
 */
#include <orvalis_engine.h>

int32_t se_tamanho_regiao(void) { return 376; }
