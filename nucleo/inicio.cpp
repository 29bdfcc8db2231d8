#include "nucleo/inicio.h"

#include "nucleo/estado.h"
#include "nucleo/motor.h"
#include "nucleo/servicos/servicos.h"

// The core's start-up sequence, in a fixed order: preferences, saved state,
// engine, then the services. Steps whose subsystems come later join here.
void inicio::iniciar() {
  Estado& estado = Estado::i();
  estado.definirPreferencias(&Servicos::i().preferencias());
  // The five slot references come back for the instrument loads.
  estado.restaurarSalvo();
  // The sound engine. When it cannot be bound or started the app runs silent
  // and the supervisor keeps the reason.
  Motor::i().tentarLigar();
}
