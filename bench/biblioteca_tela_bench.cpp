// The library page over 1,000 entries, offscreen: one rebuild of the
// instrument list, with its layout and painting, must stay under 50 ms.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <string>

#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/motor.h"
#include "nucleo/relogio.h"
#include "ui/biblioteca_tela/biblioteca_tela.h"
#include "ui/servicos.h"

namespace {

constexpr int entradas = 1000;

void BM_ListaDaBibliotecaRefeita(benchmark::State &state) {
    nucleo::Estado estado{nucleo::Relogio::doSistema()};
    nucleo::Motor motor{estado};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .motor = &motor, .biblioteca = &bib}};
    const char *categorias[] = {"Piano", "Strings", "Synth", "Organ"};
    for (int i = 0; i < entradas; ++i)
        bib.catalogo.push_back(
            {{"id", "i" + std::to_string(i)},
             {"name", "Instrumento da biblioteca " + std::to_string(i)},
             {"cat", categorias[i % 4]},
             {"detail", "Coleção de teste com um texto de detalhe um pouco longo " + std::to_string(i)},
             {"author", "Autor"},
             {"license", "CC0"}});
    BibliotecaTela pagina;
    pagina.resize(1200, 900);
    pagina.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        Q_EMIT bib.mudou();
        QCoreApplication::processEvents();
        pagina.repaint();
    }
    state.counters["refeitas"] = pagina.refeitas();
}
BENCHMARK(BM_ListaDaBibliotecaRefeita)->Unit(benchmark::kMillisecond);

}  // namespace
