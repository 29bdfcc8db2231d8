// Writes small valid NCW files into a folder: deltas and raw values, mono and
// stereo, mid/side and float samples.

#include <fstream>
#include <string>

#include "ncw_fixture.h"

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const std::string pasta = argv[1];
    teste::Palavras rampa(700), sobe(700);
    for (std::uint32_t i = 0; i < 700; ++i) {
        rampa[i] = i * 3;
        sobe[i] = 0x3F000000 + i;  // floats near 0.5
    }
    const auto deltas = [](auto a) { return teste::delta(a, 12); };
    const auto brutos = [](auto a) { return teste::bruto(a, 0); };
    const teste::Bytes sementes[] = {
        teste::codificar({rampa}, 16, deltas),
        teste::codificar({rampa, rampa}, 24, brutos, 1),
        teste::codificar({sobe, sobe}, 32, brutos, 3),
        teste::codificar({rampa}, 8, [](auto a) { return teste::bruto(a, -9); }),
    };
    int n = 0;
    for (const auto &b : sementes) {
        std::ofstream(pasta + "/" + std::to_string(n++) + ".ncw", std::ios::binary)
            .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    return 0;
}
