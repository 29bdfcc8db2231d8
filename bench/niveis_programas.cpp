// The level of every factory program: each is applied through the central
// state on the real engine in external mode with its instruments from the
// built-in catalogue, C4 is struck at velocity 100 and held 1 s, and the RMS
// of the output is printed for the note's first second (held) and for the
// 2 s from the strike (with its release), in dBFS, left and right averaged.
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <vector>

#include "esperar.h"
#include "nativo/motor_ffi.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kC4 = 60;

std::vector<float> render(int frames) {
    std::vector<float> out(std::size_t(2 * frames));
    // The binding has no render call (the device renders in the app): the
    // engine library it opened is the one linked here, so this is its engine.
    for (int at = 0; at < frames; at += kBlock) ::se_render(out.data() + 2 * at, std::min(kBlock, frames - at));
    return out;
}

double dbfs(const std::vector<float> &x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return 20.0 * std::log10(std::sqrt(sum / double(to - from)) + 1e-12);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    nativo::se_shutdown();
    nativo::se_init(kRate, 0, 1);
    nucleo::Biblioteca b;
    esperar(b.init());
    b.orcamentoRam = 8e9;
    nucleo::Estado estado;
    estado.definirBiblioteca(&b);
    estado.porta().ligar();
    std::printf("%-4s %-26s %12s %12s\n", "id", "name", "held 1 s", "2 s");
    for (const nucleo::Preset &p : nucleo::presets::presetsDeFabrica()) {
        esperar(estado.aplicarPreset(p.id, false));
        nativo::se_panic(1);
        render(kRate);  // the previous program's tails and the effects die out
        estado.midi().noteOn(0, kC4, 100);
        std::vector<float> held = render(kRate);
        estado.midi().noteOff(0, kC4);
        std::vector<float> tail = render(kRate);
        held.insert(held.end(), tail.begin(), tail.end());
        std::printf("%-4s %-26s %8.1f dBFS %7.1f dBFS\n", p.id.c_str(), p.nome.c_str(), dbfs(held, 0, 2 * kRate),
                    dbfs(held, 0, held.size()));
    }
    b.limpar();
    nativo::se_shutdown();
    return 0;
}
