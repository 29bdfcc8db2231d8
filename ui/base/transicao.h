#pragma once
// A short transition: progress from 0 to 1 over its duration, read by the
// painter. Its frame callback (every 16 ms on the screens' clock) runs only
// while it moves.
#include <cstdint>
#include <functional>
#include <memory>

#include "nucleo/base/relogio.h"

namespace ui {

class Transicao {
public:
    static constexpr int quadroMs = 16;

    // aoQuadro runs at every frame and once at the end (usually an update()).
    Transicao(int duracaoMs, std::function<void()> aoQuadro);

    // Starts again from 0.
    void iniciar();
    // 0..1; 1 when nothing moves.
    double progresso() const;
    bool rodando() const { return bool(quadros_); }

private:
    void quadro();

    int duracaoMs_;
    std::function<void()> aoQuadro_;
    std::int64_t inicioUs_ = 0;
    std::unique_ptr<nucleo::Temporizador> quadros_;
};

}  // namespace ui
