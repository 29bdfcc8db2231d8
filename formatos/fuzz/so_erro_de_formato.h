#pragma once

// For the fuzz targets: the format error is the one way a reader may refuse
// an input; any other exception stops the fuzzer as a crash.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "erro.h"

template <class Leitura>
void soErroDeFormato(Leitura &&leitura) {
    try {
        leitura();
    } catch (const formatos::ErroFormato &) {
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exception other than the format error: %s\n", e.what());
        std::abort();
    }
}
