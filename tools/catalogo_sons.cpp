// Makes the built-in catalogue's asset folder while building.
//
//   catalogo_sons <folder> <font>...    the first font that exists is used
//
// Never fails the build: without a catalogue the program runs without
// built-in instruments and logs why.

#include <cstdio>

#include "catalogo.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: catalogo_sons <pasta> <soundfont>...\n");
        return 2;
    }
    ferramentas::gerarCatalogo(argv[1], {argv + 2, argv + argc},
                               [](const std::string &m) { std::fprintf(stderr, "catalogo_sons: %s\n", m.c_str()); });
    return 0;
}
