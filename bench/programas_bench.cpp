// Switching between two programs whose five instruments are all loaded, on
// the real engine in external mode: every parameter sent and the five slots
// set. Goal: well within one 128-frame block at 48 kHz (2.7 ms).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "esperar.h"
#include "nativo/motor_ffi.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"

namespace {

// Ten General MIDI presets of the built-in catalogue, five a program.
constexpr std::array<const char *, 10> kRefs = {"f:gm#0:0", "f:gm#0:48", "f:gm#0:80", "f:gm#0:81", "f:gm#0:16",
                                                "f:gm#0:4", "f:gm#0:52", "f:gm#0:88", "f:gm#0:90", "f:gm#0:19"};

void BM_AplicarPresetCarregado(benchmark::State &state) {
    nativo::se_shutdown();
    nativo::se_init(48000, 0, 1);
    nucleo::Biblioteca b;
    esperar(b.init());
    if (!b.existe("f:gm")) {
        state.SkipWithError("no General MIDI font in the built-in catalogue");
        return;
    }
    b.orcamentoRam = 8e9;
    nucleo::Estado estado;
    estado.definirBiblioteca(&b);
    estado.porta().ligar();
    for (const char *ref : kRefs) esperar(b.carregar(ref));
    std::array<std::string, 2> ids;
    for (int p = 0; p < 2; ++p) {
        for (int s = 0; s < 5; ++s) esperar(estado.definirInstrumento(s, kRefs[std::size_t(p * 5 + s)]));
        estado.set("piano.level", 4 + p);
        estado.set("synth.cutoff", 1000 + 3000 * p);
        ids[std::size_t(p)] = estado.salvarComo("P" + std::to_string(p)).id;
    }
    int i = 0;
    for (auto _ : state) {
        const auto t = estado.aplicarPreset(ids[std::size_t(i++ & 1)], false);
        if (!t.pronta()) state.SkipWithError("a loaded program still waited");
        benchmark::DoNotOptimize(t.pronta());
    }
    b.limpar();
    nativo::se_shutdown();
}
BENCHMARK(BM_AplicarPresetCarregado)->Unit(benchmark::kMicrosecond);

}  // namespace
