// The painting of the screens' busiest pieces. A knob is redrawn at every
// step of a drag or a controller sweep: with the blur cache warm it must
// stay well under a tenth of a millisecond.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "ui/controles/knob.h"
#include "ui/controles/led.h"
#include "ui/tema/brilho.h"

namespace {

void BM_KnobRepintado(benchmark::State &state) {
    QImage alvo(56 + 12, 56 + 12, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        alvo.fill(Qt::transparent);
        QPainter p(&alvo);
        // Two positions in turn: each one's arc glow comes from the cache after the first.
        Knob::pintar(p, {34, 34}, 56, tema::ambar, (i++ % 2) ? 0.62 : 0.63, false, true);
    }
}
BENCHMARK(BM_KnobRepintado);

void BM_LedAceso(benchmark::State &state) {
    QImage alvo(40, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        alvo.fill(Qt::transparent);
        QPainter p(&alvo);
        Led::pintar(p, {16, 16}, 8, tema::verde, true);
    }
}
BENCHMARK(BM_LedAceso);

// A shape never blurred before: a new colour each time, so the cache never answers.
void BM_DesfoqueFrio(benchmark::State &state) {
    const tema::Forma botao{.tipo = tema::Forma::Tipo::retangulo, .tamanho = {96, 24}, .raio = 2};
    QRgb cor = 0xFF000000;
    for (auto _ : state) benchmark::DoNotOptimize(tema::desfocado(botao, QColor::fromRgba(++cor), 5.12));
}
BENCHMARK(BM_DesfoqueFrio);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication aplicacao(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
