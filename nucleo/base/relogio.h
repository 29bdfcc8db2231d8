#pragma once

// The clock and the timers of the core's periodic work (engine retry, poll,
// recorder drain). The app uses the system clock and Qt timers on the UI
// thread; tests hand in a clock they advance by hand, so timing is checked
// without waiting.

#include "nucleo/base/tarefa.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nucleo {

// A running periodic timer; destroying it stops it, also from inside its own call.
class Temporizador {
public:
    virtual ~Temporizador() = default;
};

class Relogio {
public:
    virtual ~Relogio() = default;

    // Wall-clock time in ms since the epoch.
    virtual std::int64_t agoraMs() const = 0;
    // Microseconds of a monotonic stopwatch: only differences of its readings count.
    virtual std::int64_t cronometroUs() const = 0;
    // Calls f every intervaloMs on the UI thread while the result lives.
    virtual std::unique_ptr<Temporizador> repetir(int intervaloMs, std::function<void()> f) = 0;
    // Calls f once after ms unless the result is dropped first.
    virtual std::unique_ptr<Temporizador> depois(int ms, std::function<void()> f) = 0;
    // Finishes after ms.
    virtual Tarefa<void> esperar(int ms) = 0;

    // The system clock with Qt timers.
    static Relogio &doSistema();
};

}  // namespace nucleo
