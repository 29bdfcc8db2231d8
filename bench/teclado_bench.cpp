// The on-screen keyboard's key area, repainted whole at 1440 x 120 with all
// 52 white keys showing, and the light step of a frame. A frame of the light
// animation must leave the UI thread room: the goal is well under 2 ms for a
// whole repaint, and the struck key's own region is what a note repaints.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "ui/teclado_tela/pintura_teclas.h"

namespace {

const teclado_tela::GeometriaTeclado geometria(1440, 120, 1440.0 / 52, 0);

teclado_tela::CoresNotas coresDasZonas() {
    teclado_tela::CoresNotas c{};
    for (int n = 0; n < 128; ++n) c[n] = teclado_tela::coresZona[n < 48 ? 0 : n < 72 ? 1 : 2];
    return c;
}

teclado_tela::Luzes todasAcesas(float luz, float flash) {
    teclado_tela::Luzes l;
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; ++n) {
        l.luz[n] = luz;
        l.flash[n] = flash;
    }
    return l;
}

void repintar(benchmark::State &state, const teclado_tela::Luzes &luzes, QRectF area) {
    const teclado_tela::CoresNotas cores = coresDasZonas();
    QImage alvo(1440, 120, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&alvo);
        teclado_tela::pintarTeclas(p, {geometria, luzes, cores}, area);
    }
}

void BM_TeclasTodasAcesasPiscando(benchmark::State &state) {
    repintar(state, todasAcesas(0.8f, 0.5f), QRectF(0, 0, 1440, 120));
}
BENCHMARK(BM_TeclasTodasAcesasPiscando)->Unit(benchmark::kMicrosecond);

// Every key at a light and flash never drawn before: the first frame of a
// strike on all 88 at once, each key's look made anew.
void BM_TeclasTodasAcesasNovas(benchmark::State &state) {
    const teclado_tela::CoresNotas cores = coresDasZonas();
    QImage alvo(1440, 120, QImage::Format_ARGB32_Premultiplied);
    int passo = 0;
    for (auto _ : state) {
        const float f = float(++passo % 255) / 255;  // a new level of the looks' 1/255 steps
        const teclado_tela::Luzes luzes = todasAcesas(0.6f + 0.4f * f, f);
        QPainter p(&alvo);
        teclado_tela::pintarTeclas(p, {geometria, luzes, cores}, QRectF(0, 0, 1440, 120));
    }
}
BENCHMARK(BM_TeclasTodasAcesasNovas)->Unit(benchmark::kMicrosecond);

void BM_TeclasEmRepouso(benchmark::State &state) { repintar(state, teclado_tela::Luzes{}, QRectF(0, 0, 1440, 120)); }
BENCHMARK(BM_TeclasEmRepouso)->Unit(benchmark::kMicrosecond);

// Middle C struck: what its frame repaints.
void BM_TeclaTocada(benchmark::State &state) {
    teclado_tela::Luzes l;
    l.luz[60] = 1;
    l.flash[60] = 0.5f;
    repintar(state, l, teclado_tela::regiaoDaLuz(geometria, 60).boundingRect());
}
BENCHMARK(BM_TeclaTocada)->Unit(benchmark::kMicrosecond);

void BM_PassoDasLuzes(benchmark::State &state) {
    teclado_tela::Presas presas{};
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; n += 3) presas[n] = std::uint8_t(20 + n);
    teclado_tela::Luzes l = todasAcesas(0.7f, 0.4f);
    for (auto _ : state) {
        l = teclado_tela::luzes::passo(l, presas, 1.0 / 60);
        benchmark::DoNotOptimize(l);
        l.flash[60] = 1;  // keeps something moving
    }
}
BENCHMARK(BM_PassoDasLuzes);

}  // namespace
