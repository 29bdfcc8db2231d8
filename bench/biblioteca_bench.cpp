// Loading the grand piano of FluidR3_GM.sf2 into the engine through the sound
// library, beside FluidSynth loading the same preset of the same file with
// dynamic sample loading on (only that preset's samples are read).
//   Orvalis/importado: the font as an imported instrument, read by random access;
//   Orvalis/catalogo_gm: "f:gm#0:0" of the built-in catalogue, whose "gm" is a
//     link to the same file beside the program, read by random access too;
//   Orvalis/catalogo_sal4: "f:sal4", the catalogue's own one-preset font of that piano;
//   LadoALado: the imported load, the catalogue one and FluidSynth's in turns,
//   so a busy machine weighs on all alike; its counters give each one's fastest
//   and median run.
//   LadoALadoUmNucleo: the same with every thread of the process on one core,
//   so the figures weigh the work of loading, not the worker threads' help.
// The font stays in the page cache between runs, as it would on stage.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "esperar.h"
#include "nativo/motor_ffi.h"
#include "nucleo/biblioteca/biblioteca.h"

namespace {

namespace fs = std::filesystem;
const char *kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// A library over the catalogue built beside this program and a folder holding
// FluidR3 as an imported instrument.
struct Ambiente {
    nucleo::Biblioteca b;
    fs::path pasta = fs::temp_directory_path() / ("orvalis_bench_" + std::to_string(::getpid()));

    Ambiente() {
        nativo::se_shutdown();
        nativo::se_init(48000, 0, 1);
        fs::remove_all(pasta);
        fs::create_directories(pasta / "fluid");
        std::ofstream(pasta / "fluid" / "meta.json") << R"({"id":"fluid","nome":"Fluid","tipo":"sf2"})";
        // In the folder as the importer leaves it (a link out of it is refused).
        std::error_code ec;
        fs::create_hard_link(kFluid, pasta / "fluid" / "font.sf2", ec);
        if (ec) fs::copy_file(kFluid, pasta / "fluid" / "font.sf2");
        b.pasta = pasta;
        esperar(b.init());
    }
    ~Ambiente() {
        b.limpar();
        fs::remove_all(pasta);
    }
    bool catalogoDaFluid() const {
        for (const auto &e : b.catalogo)
            if (e.value("id", "") == "gm") return e.value("source", "").find("FluidR3_GM") != std::string::npos;
        return false;
    }
    // One load; the instrument and its font are then forgotten and freed, so
    // the next load reads the file again. Returns its region count, 0 on failure.
    std::size_t carregar(const std::string &ref, double *ms = nullptr) {
        QElapsedTimer relogio;
        relogio.start();
        const auto inst = esperar(b.carregar(ref));
        if (ms) *ms = double(relogio.nsecsElapsed()) / 1e6;
        const std::size_t n = inst->regioes.size();
        b.esquecer(ref.substr(0, ref.find('#')));
        b.coletar();
        return b.lixeira.empty() ? n : 0;
    }
};

// FluidSynth with dynamic sample loading, reverb and chorus off.
struct Fluid {
    fluid_settings_t *s = new_fluid_settings();
    Fluid() {
        fluid_settings_setint(s, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(s, "synth.reverb.active", 0);
        fluid_settings_setint(s, "synth.chorus.active", 0);
    }
    ~Fluid() { delete_fluid_settings(s); }
    // Loads the font and selects its grand piano on a fresh synth; the synth's
    // making and deleting are not timed.
    bool carregar(double &ms) {
        fluid_synth_t *synth = new_fluid_synth(s);
        QElapsedTimer relogio;
        relogio.start();
        const int id = fluid_synth_sfload(synth, kFluid, 0);
        const bool ok = id >= 0 && fluid_synth_program_select(synth, 0, id, 0, 0) == FLUID_OK;
        ms = double(relogio.nsecsElapsed()) / 1e6;
        delete_fluid_synth(synth);
        return ok;
    }
};

void carregarOrvalis(benchmark::State &state, const std::string &ref) {
    if (!fs::exists(kFluid)) return state.SkipWithError("sem FluidR3_GM.sf2");
    Ambiente a;
    if (ref.rfind("f:", 0) == 0 && !a.catalogoDaFluid()) return state.SkipWithError("catálogo não feito da FluidR3");
    for (auto _ : state) {
        double ms = 0;
        if (a.carregar(ref, &ms) == 0) return state.SkipWithError("o instrumento não foi solto");
        state.SetIterationTime(ms / 1e3);
    }
}

void BM_Orvalis_PianoImportado(benchmark::State &state) { carregarOrvalis(state, "u:fluid#0:0"); }
void BM_Orvalis_PianoCatalogoGm(benchmark::State &state) { carregarOrvalis(state, "f:gm#0:0"); }
void BM_Orvalis_PianoCatalogoSal4(benchmark::State &state) { carregarOrvalis(state, "f:sal4"); }

void BM_FluidSynth_Piano(benchmark::State &state) {
    if (!fs::exists(kFluid)) return state.SkipWithError("sem FluidR3_GM.sf2");
    Fluid f;
    for (auto _ : state) {
        double ms = 0;
        if (!f.carregar(ms)) return state.SkipWithError("FluidSynth não carregou");
        state.SetIterationTime(ms / 1e3);
    }
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every thread of the process (and those it starts later) on the core it
// runs on now; back on all cores on leaving.
struct UmNucleo {
    cpu_set_t antes{};
    UmNucleo() {
        sched_getaffinity(0, sizeof antes, &antes);
        cpu_set_t um;
        CPU_ZERO(&um);
        CPU_SET(sched_getcpu(), &um);
        aplicar(um);
    }
    ~UmNucleo() { aplicar(antes); }
    static void aplicar(const cpu_set_t &cpus) {
        for (const auto &t : fs::directory_iterator("/proc/self/task"))
            sched_setaffinity(std::stoi(t.path().filename().string()), sizeof cpus, &cpus);
    }
};

void ladoALado(benchmark::State &state) {
    if (!fs::exists(kFluid)) return state.SkipWithError("sem FluidR3_GM.sf2");
    Ambiente a;
    if (!a.catalogoDaFluid()) return state.SkipWithError("catálogo não feito da FluidR3");
    Fluid f;
    std::vector<double> importado, catalogo, deles;
    for (auto _ : state) {
        double m1 = 0, m2 = 0, m3 = 0;
        if (a.carregar("u:fluid#0:0", &m1) == 0 || a.carregar("f:gm#0:0", &m2) == 0 || !f.carregar(m3))
            return state.SkipWithError("uma carga falhou");
        importado.push_back(m1);
        catalogo.push_back(m2);
        deles.push_back(m3);
        state.SetIterationTime((m1 + m2 + m3) / 1e3);
    }
    const auto contar = [&](const std::string &nome, const std::vector<double> &v) {
        state.counters[nome + "_min_ms"] = *std::min_element(v.begin(), v.end());
        state.counters[nome + "_mediana_ms"] = mediana(v);
    };
    contar("orvalis_importado", importado);
    contar("orvalis_catalogo_gm", catalogo);
    contar("fluidsynth", deles);
    state.counters["vezes_mais_rapido_importado"] = mediana(deles) / mediana(importado);
}

void BM_LadoALado(benchmark::State &state) { ladoALado(state); }

void BM_LadoALadoUmNucleo(benchmark::State &state) {
    UmNucleo um;
    ladoALado(state);
}

#define CARGA(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseManualTime()
CARGA(BM_Orvalis_PianoImportado);
CARGA(BM_Orvalis_PianoCatalogoGm);
CARGA(BM_Orvalis_PianoCatalogoSal4);
CARGA(BM_FluidSynth_Piano);
CARGA(BM_LadoALado)->MinTime(3);
CARGA(BM_LadoALadoUmNucleo)->MinTime(3);

}  // namespace

int main(int argc, char **argv) {
    // Sample memory comes from the heap for both players and is reused run
    // after run: the figures measure the work of loading, not how dear fresh
    // pages are on this machine, which a first load pays alike for both.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    QCoreApplication app(argc, argv);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
