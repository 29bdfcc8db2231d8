// The library page over 1,000 entries, offscreen: one rebuild of the
// instrument list, with its layout and painting, must stay under 50 ms. A
// notice that leaves the entries as they were (a load, an import's progress)
// keeps every row; a change to every entry (a worst case) builds them all.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <memory>
#include <string>

#include "nucleo/base/relogio.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/servicos.h"
#include "ui/biblioteca_tela/biblioteca_tela.h"

namespace {

constexpr int entradas = 1000;

// The library with its entries and the page shown.
struct Cena {
    nucleo::Estado estado{nucleo::Relogio::doSistema()};
    nucleo::Motor motor{estado};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .motor = &motor, .biblioteca = &bib}};
    std::unique_ptr<biblioteca_tela::BibliotecaTela> pagina;

    Cena() {
        const char *categorias[] = {"Piano", "Strings", "Synth", "Organ"};
        for (int i = 0; i < entradas; ++i)
            bib.catalogo.push_back(
                {{"id", "i" + std::to_string(i)},
                 {"name", "Instrumento da biblioteca " + std::to_string(i)},
                 {"cat", categorias[i % 4]},
                 {"detail", "Coleção de teste com um texto de detalhe um pouco longo " + std::to_string(i)},
                 {"author", "Autor"},
                 {"license", "CC0"}});
        pagina = std::make_unique<biblioteca_tela::BibliotecaTela>();
        pagina->resize(1200, 900);
        pagina->show();
        QCoreApplication::processEvents();
    }
    void refazer() {
        Q_EMIT bib.mudou();
        QCoreApplication::processEvents();
        pagina->repaint();
    }
};

void BM_ListaDaBibliotecaRefeita(benchmark::State &state) {
    Cena c;
    for (auto _ : state) c.refazer();
    state.counters["refeitas"] = c.pagina->refeitas();
}
BENCHMARK(BM_ListaDaBibliotecaRefeita)->Unit(benchmark::kMillisecond);

void BM_ListaDaBibliotecaTodasMudam(benchmark::State &state) {
    Cena c;
    int volta = 0;
    for (auto _ : state) {
        ++volta;
        for (nucleo::Json &e : c.bib.catalogo) e["author"] = "Autor " + std::to_string(volta);
        c.refazer();
    }
    state.counters["refeitas"] = c.pagina->refeitas();
}
BENCHMARK(BM_ListaDaBibliotecaTodasMudam)->Unit(benchmark::kMillisecond);

}  // namespace
