#pragma once
#include "nucleo/servicos/servicos.h"

// Creates our Linux layer for each platform service and hands it over, always
// in the same order.
void registerHostPlugins(nucleo::Registrador &registrador);
