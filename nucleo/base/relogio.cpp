/*
 * Provides the system clock and timers on top of Qt. Timers from repetir and depois can fire only
 * while the returned object lives, and destroying it cancels them; esperar instead gives a task
 * fulfilled by a one-shot timer. They depend on a running event loop to fire.
 */
#include "nucleo/base/relogio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace nucleo {
namespace {

class TemporizadorQt final : public Temporizador {
public:
    TemporizadorQt(int intervaloMs, bool umaVez, std::function<void()> f) : timer_(new QTimer) {
        QObject::connect(timer_, &QTimer::timeout, std::move(f));
        // Frame callbacks of the screens run every 16 ms and must not drift to 20.
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(umaVez);
        timer_->start(intervaloMs);
    }
    // Deleted later: the timer may be dropped from inside its own timeout.
    ~TemporizadorQt() override {
        // deleteLater waits for the event loop, so without the stop a repeating timer could fire
        // again after its owner let it go.
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QTimer *timer_;
};

class RelogioQt final : public Relogio {
public:
    RelogioQt() { cronometro_.start(); }

    // Wall time, which jumps when the system clock is set; measure intervals with cronometroUs.
    std::int64_t agoraMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::int64_t cronometroUs() const override { return cronometro_.nsecsElapsed() / 1000; }

    std::unique_ptr<Temporizador> repetir(int intervaloMs, std::function<void()> f) override {
        return std::make_unique<TemporizadorQt>(intervaloMs, false, std::move(f));
    }
    std::unique_ptr<Temporizador> depois(int ms, std::function<void()> f) override {
        return std::make_unique<TemporizadorQt>(ms, true, std::move(f));
    }

    Tarefa<void> esperar(int ms) override {
        Promessa<void> p;
        // Tied to the application object, so the callback runs on its thread and is dropped if
        // that object is destroyed first.
        QTimer::singleShot(ms, QCoreApplication::instance(), [p] { p.cumprir(); });
        return p.tarefa();
    }

private:
    QElapsedTimer cronometro_;
};

}  // namespace

Relogio &Relogio::doSistema() {
    // Built at the first call, which is therefore where cronometroUs counts from.
    static RelogioQt relogio;
    return relogio;
}

}  // namespace nucleo
