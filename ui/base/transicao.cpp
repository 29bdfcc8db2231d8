/*
 * Derives progress from the clock's elapsed time, and takes the timer's existence as the sign of
 * movement.
 */
#include "ui/base/transicao.h"

#include <algorithm>

#include "ui/base/servicos.h"

namespace ui {

Transicao::Transicao(int duracaoMs, std::function<void()> aoQuadro)
    : duracaoMs_(duracaoMs), aoQuadro_(std::move(aoQuadro)) {}

void Transicao::iniciar() {
    inicioUs_ = relogio().cronometroUs();
    quadros_ = relogio().repetir(quadroMs, [this] { quadro(); });
    aoQuadro_();
}

double Transicao::progresso() const {
    if (!quadros_) return 1;
    return std::clamp(double(relogio().cronometroUs() - inicioUs_) / (duracaoMs_ * 1000.0), 0.0, 1.0);
}

void Transicao::quadro() {
    // Dropped before the callback, so the last frame already sees rodando() false and progress 1.
    if (progresso() >= 1) quadros_.reset();
    aoQuadro_();
}

}  // namespace ui
