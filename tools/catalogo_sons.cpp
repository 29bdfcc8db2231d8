// Makes the built-in catalogue's asset folder while building.
//
//   catalogo_sons <folder> <font>...    the first font that exists is used
//
// Without any of the fonts the build goes on: the program runs without
// built-in instruments and logs why. With one installed, a catalogue that
// cannot be made fails the build with the reason.

#include <cstdio>

#include "catalogo.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: catalogo_sons <pasta> <soundfont>...\n");
        return 2;
    }
    const std::vector<std::filesystem::path> fontes(argv + 2, argv + argc);
    const bool feito = ferramentas::gerarCatalogo(
        argv[1], fontes, [](const std::string &m) { std::fprintf(stderr, "catalogo_sons: %s\n", m.c_str()); });
    const auto fonte = ferramentas::primeiraFonte(fontes);
    if (feito || !fonte) return 0;
    std::fprintf(stderr, "catalogo_sons: o catálogo embutido não pôde ser feito de %s\n", fonte->c_str());
    return 1;
}
