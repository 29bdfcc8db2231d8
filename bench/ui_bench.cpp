// The painting of the screens' busiest pieces. A knob is redrawn at every
// step of a drag or a controller sweep: with the blur cache warm it must
// stay well under a tenth of a millisecond.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "ui/controles/knob.h"
#include "ui/controles/led.h"
#include "ui/palco/cartoes.h"
#include "ui/palco/regras.h"
#include "ui/tema/brilho.h"

namespace {

void BM_KnobRepintado(benchmark::State &state) {
    QImage alvo(56 + 12, 56 + 12, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        alvo.fill(Qt::transparent);
        QPainter p(&alvo);
        // Two positions in turn: each one's arc glow comes from the cache after the first.
        controles::Knob::pintar(p, {34, 34}, 56, tema::ambar, (i++ % 2) ? 0.62 : 0.63, false, true);
    }
}
BENCHMARK(BM_KnobRepintado);

void BM_LedAceso(benchmark::State &state) {
    QImage alvo(40, 40, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        alvo.fill(Qt::transparent);
        QPainter p(&alvo);
        controles::Led::pintar(p, {16, 16}, 8, tema::verde, true);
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

// The synth's oscilloscope strip, repainted at every 50 ms poll with a new
// line and its glow (never cached): under 1 ms.
void BM_EscopoPintado(benchmark::State &state) {
    QImage alvo(600, palco::EscopoSynth::altura, QImage::Format_ARGB32_Premultiplied);
    std::array<float, 256> amostras{};
    int quadro = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < amostras.size(); ++i) amostras[i] = float(std::sin(0.07 * double(i + quadro)));
        ++quadro;
        QPainter p(&alvo);
        palco::EscopoSynth::pintar(p, alvo.size(), palco::valoresEscopo(amostras, 0, 0.24));
    }
}
BENCHMARK(BM_EscopoPintado)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
