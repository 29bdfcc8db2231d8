// The program label, the next-program step and saving one program, with
// 100 to 10,000 programs in the setlist: each costs the same whatever the
// library's size (goal: the label and the step's lookup in microseconds,
// the save's UI-thread part well under 1 ms with 10,000 programs). The save
// hands its texts to the worker writer over a disk in memory; only the UI
// thread's part is timed.
#include <benchmark/benchmark.h>

#include <string>

#include "disco_preferencias.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/escritor_preferencias.h"

namespace {

// n user programs, all in the setlist, the current one last.
void encher(nucleo::Estado &estado, int n) {
    for (int i = 0; i < n; ++i) {
        nucleo::Preset p = estado.presets[std::size_t(i % 16)];
        p.id = "u" + std::to_string(i);
        p.nome = "PROGRAMA " + std::to_string(i);
        p.fabrica = false;
        estado.presets.push_back(p);
        estado.setlist.push_back(p.id);
    }
    estado.presetAtual = "u" + std::to_string(n - 1);
}

void BM_RotuloDoProgramaNaSetlist(benchmark::State &state) {
    nucleo::Estado estado;
    encher(estado, int(state.range(0)));
    estado.rotuloPreset();  // the index is built once per change of the lists
    for (auto _ : state) benchmark::DoNotOptimize(estado.rotuloPreset());
}
BENCHMARK(BM_RotuloDoProgramaNaSetlist)->Arg(100)->Arg(1000)->Arg(10000);

// The step applies the next program: every parameter set, five slots asked for.
void BM_PassoNaSetlist(benchmark::State &state) {
    nucleo::Estado estado;
    encher(estado, int(state.range(0)));
    estado.rotuloPreset();
    for (auto _ : state) estado.passo(1);
}
BENCHMARK(BM_PassoNaSetlist)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SalvarUmProgramaEntre(benchmark::State &state) {
    apoio::DiscoPreferenciasTeste disco;
    nucleo::EscritorPreferencias escritor(std::make_unique<apoio::DiscoPreferenciasTeste>(disco));
    nucleo::Estado estado;
    estado.definirPreferencias(&escritor);
    encher(estado, int(state.range(0)));
    estado._salvarPresets();
    escritor.sincronizar();
    const std::string id = estado.presetAtual.valor();
    int volta = 0;
    for (auto _ : state) {
        estado.set("rev.mix", 10 + volta++ % 50, false);
        estado.sobrescrever(id);
        state.PauseTiming();
        escritor.sincronizar();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SalvarUmProgramaEntre)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
