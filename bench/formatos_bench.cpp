// The readers on large inputs: an SFZ of many #define lines, whose time per
// define must stay flat as their number grows, and the largest preset of
// FluidR3_GM.sf2 turned into regions.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "sfz.h"
#include "sfz_fixture.h"
#include "soundfont.h"

namespace {

void BM_SfzDefines(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::string texto = teste::sfzDeDefines(n);
    const auto semIncludes = [](const std::string &) -> std::string { throw std::runtime_error("sem includes"); };
    for (auto _ : state) {
        const auto r = formatos::sfz::lerSfz(texto, semIncludes);
        benchmark::DoNotOptimize(r.regioes.data());
    }
    state.counters["por_define"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SfzDefines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The preset of FluidR3_GM.sf2 that gives the most regions.
void BM_PresetMaiorDaFluid(benchmark::State &state) {
    const char *caminho = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    if (!std::filesystem::exists(caminho)) {
        state.SkipWithError("FluidR3_GM.sf2 not installed");
        return;
    }
    formatos::SoundFont sf = formatos::SoundFont::arquivo(caminho);
    const formatos::PresetSf *maior = nullptr;
    std::size_t regioes = 0;
    for (const auto &p : sf.presets()) {
        if (const std::size_t n = sf.regioes(p).size(); n > regioes) {
            regioes = n;
            maior = &p;
        }
    }
    for (auto _ : state) {
        const auto r = sf.regioes(*maior);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetLabel(maior->nome);
    state.counters["regioes"] = static_cast<double>(regioes);
}
BENCHMARK(BM_PresetMaiorDaFluid)->Unit(benchmark::kMicrosecond);

}  // namespace
