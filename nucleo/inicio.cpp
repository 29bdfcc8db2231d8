#include "nucleo/inicio.h"

// The core's start-up sequence (error hooks, preferences, library, saved
// state, engine, services) is brought up here as its pieces are built.
void inicio::iniciar() {}
