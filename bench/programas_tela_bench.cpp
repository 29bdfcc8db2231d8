// The programs page over 200 user programs, 50 of them in the setlist,
// offscreen. Its first build, shown, laid out and painted, must fit in one
// frame (16 ms); so must each step with 10,000 programs or with names of
// 10,000 characters (the UI thread's 5 ms goal is for steps while playing,
// which a first build of this page is not). A saved setting leaves every row
// as it was; a program change redraws the rows of the old and the new
// current program; a change to every program (a worst case the page never
// meets in one step) builds every row again.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "nucleo/base/relogio.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "ui/base/servicos.h"
#include "ui/programas/programas.h"

namespace {

constexpr int programas = 200, naSetlist = 50, muitos = 10000, nomeLongo = 10000;

// The state with its programs and, unless told otherwise, the page shown.
struct Cena {
    nucleo::Estado estado{nucleo::Relogio::doSistema()};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .biblioteca = &bib}};
    std::unique_ptr<programas::Programas> pagina;

    explicit Cena(bool mostrar = true, int quantos = programas, std::size_t tamanhoNome = 0) {
        for (int i = 0; i < quantos; ++i) {
            nucleo::Preset p;
            p.id = "u" + std::to_string(i);
            p.nome = "PROGRAMA DO SHOW " + std::to_string(i);
            p.nome.resize(std::max(p.nome.size(), tamanhoNome), 'X');
            p.camadaA = "f:cordas";
            p.notas = i % 3 ? "" : "Dm";
            estado.presets.push_back(p);
            if (i < naSetlist) estado.setlist.push_back(p.id);
        }
        if (mostrar) mostrarPagina();
    }
    void mostrarPagina() {
        pagina = std::make_unique<programas::Programas>();
        pagina->resize(1200, 900);
        pagina->show();
        QCoreApplication::processEvents();
    }
};

// Built, shown, laid out and painted the first time; the page going is not
// timed. Arguments: how many programs, how long their names.
void BM_PaginaProgramasPrimeiraConstrucao(benchmark::State &state) {
    Cena c(false, int(state.range(0)), std::size_t(state.range(1)));
    for (auto _ : state) {
        c.mostrarPagina();
        state.PauseTiming();
        c.pagina.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaginaProgramasPrimeiraConstrucao)
    ->Args({programas, 0})
    ->Args({muitos, 0})
    ->Args({programas, nomeLongo})
    ->Unit(benchmark::kMillisecond);

void BM_PaginaProgramasRefeita(benchmark::State &state) {
    Cena c;
    for (auto _ : state) {
        c.estado.contadorCfg.incrementar();
        QCoreApplication::processEvents();
    }
    state.counters["refeitas"] = c.pagina->refeitas();
}
BENCHMARK(BM_PaginaProgramasRefeita)->Unit(benchmark::kMillisecond);

void BM_PaginaProgramasOutroAtual(benchmark::State &state) {
    Cena c(true, int(state.range(0)), std::size_t(state.range(1)));
    int i = 0;
    for (auto _ : state) {
        c.estado.presetAtual = "u" + std::to_string(i++ % naSetlist);
        QCoreApplication::processEvents();
    }
    state.counters["refeitas"] = c.pagina->refeitas();
}
BENCHMARK(BM_PaginaProgramasOutroAtual)
    ->Args({programas, 0})
    ->Args({muitos, 0})
    ->Args({programas, nomeLongo})
    ->Unit(benchmark::kMillisecond);

void BM_PaginaProgramasTodasMudam(benchmark::State &state) {
    Cena c;
    int volta = 0;
    for (auto _ : state) {
        ++volta;
        for (nucleo::Preset &p : c.estado.presets) p.nome = "PROGRAMA " + std::to_string(volta) + " " + p.id;
        c.estado.contadorCfg.incrementar();
        QCoreApplication::processEvents();
    }
    state.counters["refeitas"] = c.pagina->refeitas();
}
BENCHMARK(BM_PaginaProgramasTodasMudam)->Unit(benchmark::kMillisecond);

}  // namespace
