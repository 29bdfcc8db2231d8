#pragma once

// A clock the test moves by hand: timers fire at their virtual times, so
// timing is checked without waiting.

#include "nucleo/base/relogio.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace apoio {

class RelogioFalso final : public nucleo::Relogio {
public:
    explicit RelogioFalso(std::int64_t inicioMs) : agora_(inicioMs) {}

    std::int64_t agoraMs() const override { return agora_ + ajusteParede_; }
    std::int64_t cronometroUs() const override { return agora_ * 1000; }

    // The wall clock set by hand (back when negative); the stopwatch and the timers run on.
    void ajustarParede(std::int64_t ms) { ajusteParede_ += ms; }

    std::unique_ptr<nucleo::Temporizador> repetir(int intervaloMs, std::function<void()> f) override {
        auto e = std::make_shared<Entrada>(Entrada{agora_ + intervaloMs, intervaloMs, std::move(f)});
        entradas_.push_back(e);
        return std::make_unique<Marca>(e);
    }

    std::unique_ptr<nucleo::Temporizador> depois(int ms, std::function<void()> f) override {
        auto e = std::make_shared<Entrada>(Entrada{agora_ + ms, 0, std::move(f)});
        entradas_.push_back(e);
        return std::make_unique<Marca>(e);
    }

    nucleo::Tarefa<void> esperar(int ms) override {
        nucleo::Promessa<void> p;
        entradas_.push_back(std::make_shared<Entrada>(Entrada{agora_ + ms, 0, [p] { p.cumprir(); }}));
        return p.tarefa();
    }

    // Moves time on by ms: every timer due runs at its own time, in time order,
    // and the event loop delivers what each call finished before the next one.
    void avancar(std::int64_t ms) {
        const std::int64_t fim = agora_ + ms;
        for (;;) {
            std::erase_if(entradas_, [](const auto &e) { return !e->vivo; });
            auto proxima = std::min_element(entradas_.begin(), entradas_.end(),
                                            [](const auto &a, const auto &b) { return a->proximo < b->proximo; });
            if (proxima == entradas_.end() || (*proxima)->proximo > fim) break;
            const std::shared_ptr<Entrada> e = *proxima;  // the call may drop its own timer
            agora_ = e->proximo;
            if (e->intervalo > 0)
                e->proximo += e->intervalo;
            else
                e->vivo = false;
            e->f();
            QCoreApplication::processEvents();
        }
        agora_ = fim;
        QCoreApplication::processEvents();
    }

    // Periodic timers still running.
    int timersAtivos() const {
        return static_cast<int>(std::count_if(entradas_.begin(), entradas_.end(),
                                              [](const auto &e) { return e->vivo && e->intervalo > 0; }));
    }

private:
    struct Entrada {
        std::int64_t proximo;
        int intervalo;  // 0: once
        std::function<void()> f;
        bool vivo = true;
    };
    struct Marca final : nucleo::Temporizador {
        explicit Marca(std::shared_ptr<Entrada> e) : entrada(std::move(e)) {}
        ~Marca() override { entrada->vivo = false; }
        std::shared_ptr<Entrada> entrada;
    };

    std::int64_t agora_;
    std::int64_t ajusteParede_ = 0;
    std::vector<std::shared_ptr<Entrada>> entradas_;
};

}  // namespace apoio
