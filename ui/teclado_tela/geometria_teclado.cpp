/*
 * Converts between notes, white-key indexes and pixels, and chooses the keyboard's size from the
 * window and the saved settings. Horizontal positions are counted in white keys, with a fractional
 * start, so a white key's x is (index - inicio_) * tecla_. ajustesTeclado reads the settings, and
 * geometriaTeclado uses them to build the object that the drawing rectangles and notaEm's hit test
 * rely on.
 */
#include "ui/teclado_tela/geometria_teclado.h"

#include <algorithm>
#include <cmath>

namespace teclado_tela {

int indiceBranca(int nota) {
    static const std::array<std::int8_t, 128> indices = [] {
        std::array<std::int8_t, 128> r;
        // Notes that brancas does not list must read as -1, and the array starts uninitialised.
        r.fill(-1);
        for (int i = 0; i < totalBrancas; ++i) r[brancas[i]] = std::int8_t(i);
        return r;
    }();
    return nota >= 0 && nota < 128 ? indices[nota] : -1;
}

}  // namespace teclado_tela

namespace teclado_tela {

double GeometriaTeclado::inicioMaximo() const { return std::max(0.0, teclado_tela::totalBrancas - visiveis()); }

std::pair<int, int> GeometriaTeclado::brancasVisiveis() const {
    return {std::max(0, int(std::floor(inicio_))),
            std::min(teclado_tela::totalBrancas - 1, int(std::ceil(inicio_ + largura_ / tecla_)))};
}

QRectF GeometriaTeclado::retBranca(int indice) const {
    return QRectF((indice - inicio_) * tecla_, faixaLuz, tecla_, altura_ - faixaLuz);
}

QRectF GeometriaTeclado::retPreta(int nota) const {
    // A black key is centred on the right edge of the white key before it, so nota - 1 must be
    // white. If that edge is at 90 and b is 18, the key spans 81 to 99.
    const int c = teclado_tela::indiceBranca(nota - 1);
    const double b = proporcaoPreta * tecla_;
    const double esquerda = (c - inicio_) * tecla_ + tecla_ - b / 2;
    return QRectF(esquerda, faixaLuz, b, fimBandaPreta() - faixaLuz);
}

std::optional<ToqueTecla> GeometriaTeclado::notaEm(QPointF ponto) const {
    const double x = ponto.x();
    // Written so that a NaN finds no key.
    if (!(x >= 0 && x < largura_ && ponto.y() >= 0 && ponto.y() <= altura_)) return std::nullopt;
    const double y = std::max(ponto.y(), faixaLuz);  // the light strip plays softest
    const int i = int(std::floor(inicio_ + x / tecla_));
    if (y < fimBandaPreta()) {
        // The point may be on the left half of the black key after white i or the right half of
        // the one after i - 1. With keys 30 wide and a start of 0, x = 92 gives i = 3 but can hit
        // the key after 2.
        for (int j : {i, i - 1}) {
            if (j < 0 || j >= teclado_tela::totalBrancas) continue;
            const int n = teclado_tela::brancas[j] + 1;
            if (n > teclado_tela::notaMaxima || !teclado_tela::ehPreta(n)) continue;
            const QRectF r = retPreta(n);
            if (r.left() <= x && x < r.right()) return ToqueTecla{n, forca((y - faixaLuz) / r.height())};
        }
    }
    if (i < 0 || i >= teclado_tela::totalBrancas) return std::nullopt;
    return ToqueTecla{teclado_tela::brancas[i], forca((y - faixaLuz) / (altura_ - faixaLuz))};
}

int GeometriaTeclado::forca(double fracao) {
    const double t = fracao > 0 ? std::min(fracao, 1.0) : 0.0;  // NaN counts as the top
    // The top gives 40, the middle 84 and the bottom 127, the highest MIDI velocity.
    return int(std::lround(40 + 87 * t));
}

AjustesTeclado ajustesTeclado(const nucleo::Json &cfg) {
    const auto numero = [&](const char *chave) -> std::optional<double> {
        const auto it = cfg.find(chave);
        return it == cfg.end() ? std::nullopt : nucleo::numeroDe(*it);
    };
    const auto mostrar = cfg.find("tecladoTela");
    return {.visivel = mostrar == cfg.end() || !mostrar->is_boolean() || mostrar->get<bool>(),
            .altura = numero("tecladoAltura"),
            .tecla = numero("tecladoTecla"),
            .inicio = numero("tecladoInicio")};
}

AlturaTeclado alturaTeclado(QSizeF janela, std::optional<double> arrasto, std::optional<double> salva) {
    // The outer max keeps the upper bound from falling below alturaMinima in a low window, which
    // std::clamp does not allow.
    const double maxima = std::max(GeometriaTeclado::alturaMinima, 0.45 * janela.height());
    double desejada;
    if (arrasto)
        desejada = *arrasto;
    else if (salva)
        desejada = *salva;
    else
        desejada = std::min(janela.width() >= 1100  ? 120.0
                            : janela.width() >= 600 ? 150.0
                                                    : 100.0,
                            0.22 * janela.height());
    return {std::clamp(desejada, GeometriaTeclado::alturaMinima, maxima), maxima};
}

GeometriaTeclado geometriaTeclado(double largura, double altura, double larguraJanela, const AjustesTeclado &ajustes) {
    const double configurada = std::clamp(ajustes.tecla.value_or(larguraJanela >= 600 ? 30.0 : 34.0),
                                          GeometriaTeclado::teclaMinima, GeometriaTeclado::teclaMaxima);
    // Keys widen beyond the setting, even past teclaMaxima, when they would otherwise not fill the
    // width.
    const double tecla = std::max(configurada, largura / teclado_tela::totalBrancas);
    const double visiveis = largura / tecla;
    // The default start moves in whole octaves of 7 white keys and keeps index 23 near the middle:
    // 28 visible keys give 23 - 14 = 9.
    const double inicio = ajustes.inicio.value_or(23 - 7 * std::round(visiveis / 14));
    return {largura, altura, tecla, std::clamp(inicio, 0.0, std::max(0.0, teclado_tela::totalBrancas - visiveis))};
}

}  // namespace teclado_tela
