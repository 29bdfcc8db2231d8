// Writes a small valid font with a few zones, generators and modulators.

#include <fstream>

#include "sf2_fixture.h"

int main(int argc, char **argv) {
    // Without an output path nothing is written and the exit code is 2.
    if (argc < 2) return 2;
    teste::ZonaSf inst{{{43, teste::faixa(0, 64)}, {8, 8000}, {54, 1}, {48, 100}}, {{0x0502, 48, 0, 0, 480}}};
    teste::FonteTeste f = teste::fonteSimples(inst, {{{17, 100}}, {{0x8B, 48, 0, 0, 200}}});
    f.samples.push_back({.nome = "b", .tipo = 0x11});
    f.instrumentos[0].push_back({{{53, 1}}, {}});
    const auto bytes = f.bytes();
    // The argument names the output file itself, and its folder must already exist because
    // ofstream creates none.
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return 0;
}
