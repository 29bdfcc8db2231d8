#include "nucleo/inicio.h"

#include "nucleo/motor.h"

// The core's start-up sequence (error hooks, preferences, library, saved
// state, engine, services) is brought up here as its pieces are built.
void inicio::iniciar() {
  // The sound engine. When it cannot be bound or started the app runs silent
  // and the supervisor keeps the reason.
  Motor::i().tentarLigar();
}
