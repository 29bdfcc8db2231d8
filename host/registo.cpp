/*
 * Asks the platform layer for its services one by one and passes each straight on to the given
 * registrar.
 */
#include "registo.h"

#include "plataforma/plataforma.h"

void registerHostPlugins(nucleo::Registrador &registrador) {
    registrador.registrar(plataforma::seletorArquivos());
    // One call yields two services, so the pair is held here and each half is moved out.
    plataforma::Analytics analytics = plataforma::analytics();
    registrador.registrar(std::move(analytics.cliente));
    registrador.registrar(std::move(analytics.nucleo));
    registrador.registrar(plataforma::dispositivosMidi());
    registrador.registrar(plataforma::infoPacote());
    registrador.registrar(plataforma::preferencias());
    registrador.registrar(plataforma::bluetooth());
    registrador.registrar(plataforma::telaAcesa());
    registrador.registrar(plataforma::downloadsHttp());
}
