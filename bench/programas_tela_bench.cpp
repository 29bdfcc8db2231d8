// The programs page over 200 user programs, 50 of them in the setlist,
// offscreen: one rebuild, with its layout and painting, must stay under 50 ms.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <string>

#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/relogio.h"
#include "ui/programas/programas.h"
#include "ui/servicos.h"

namespace {

constexpr int programas = 200, naSetlist = 50;

void BM_PaginaProgramasRefeita(benchmark::State &state) {
    nucleo::Estado estado{nucleo::Relogio::doSistema()};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .biblioteca = &bib}};
    for (int i = 0; i < programas; ++i) {
        nucleo::Preset p;
        p.id = "u" + std::to_string(i);
        p.nome = "PROGRAMA DO SHOW " + std::to_string(i);
        p.camadaA = "f:cordas";
        p.notas = i % 3 ? "" : "Dm";
        estado.presets.push_back(p);
        if (i < naSetlist) estado.setlist.push_back(p.id);
    }
    Programas pagina;
    pagina.resize(1200, 900);
    pagina.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        estado.contadorCfg.incrementar();
        QCoreApplication::processEvents();
    }
    state.counters["refeitas"] = pagina.refeitas();
}
BENCHMARK(BM_PaginaProgramasRefeita)->Unit(benchmark::kMillisecond);

}  // namespace
