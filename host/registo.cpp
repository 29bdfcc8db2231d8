#include "registo.h"

#include "plataforma/plataforma.h"

void registerHostPlugins(nucleo::Registrador &registrador) {
    registrador.registrar(plataforma::seletorArquivos());
    registrador.registrar(plataforma::clienteAnalytics());
    registrador.registrar(plataforma::nucleoAnalytics());
    registrador.registrar(plataforma::dispositivosMidi());
    registrador.registrar(plataforma::infoPacote());
    registrador.registrar(plataforma::preferencias());
    registrador.registrar(plataforma::bluetooth());
    registrador.registrar(plataforma::telaAcesa());
}
