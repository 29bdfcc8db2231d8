// The programs page over 200 user programs, 50 of them in the setlist,
// offscreen. Its first build, shown and laid out, must fit in one frame
// (16 ms); one rebuild, with its layout, must stay under 50 ms. A saved
// setting leaves every row as it was; a program change redraws the rows of
// the old and the new current program; a change to every program (a worst
// case the page never meets in one step) builds every row again.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <memory>
#include <string>

#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/relogio.h"
#include "ui/programas/programas.h"
#include "ui/servicos.h"

namespace {

constexpr int programas = 200, naSetlist = 50;

// The state with its programs and, unless told otherwise, the page shown.
struct Cena {
    nucleo::Estado estado{nucleo::Relogio::doSistema()};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .biblioteca = &bib}};
    std::unique_ptr<Programas> pagina;

    explicit Cena(bool mostrar = true) {
        for (int i = 0; i < programas; ++i) {
            nucleo::Preset p;
            p.id = "u" + std::to_string(i);
            p.nome = "PROGRAMA DO SHOW " + std::to_string(i);
            p.camadaA = "f:cordas";
            p.notas = i % 3 ? "" : "Dm";
            estado.presets.push_back(p);
            if (i < naSetlist) estado.setlist.push_back(p.id);
        }
        if (mostrar) mostrarPagina();
    }
    void mostrarPagina() {
        pagina = std::make_unique<Programas>();
        pagina->resize(1200, 900);
        pagina->show();
        QCoreApplication::processEvents();
    }
};

// Built, shown, laid out and painted the first time; the page going is not timed.
void BM_PaginaProgramasPrimeiraConstrucao(benchmark::State &state) {
    Cena c(false);
    for (auto _ : state) {
        c.mostrarPagina();
        state.PauseTiming();
        c.pagina.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaginaProgramasPrimeiraConstrucao)->Unit(benchmark::kMillisecond);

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
    Cena c;
    int i = 0;
    for (auto _ : state) {
        c.estado.presetAtual = "u" + std::to_string(i++ % naSetlist);
        QCoreApplication::processEvents();
    }
    state.counters["refeitas"] = c.pagina->refeitas();
}
BENCHMARK(BM_PaginaProgramasOutroAtual)->Unit(benchmark::kMillisecond);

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
