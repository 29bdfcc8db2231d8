/*
 * Supplies the system clock, repeating timers and awaitable delays on Qt's event loop, so
 * callbacks need a running loop on the thread that made the timer.
 */
#include "nucleo/relogio.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

namespace nucleo {
namespace {

class TemporizadorQt final : public Temporizador {
public:
    TemporizadorQt(int intervaloMs, std::function<void()> f) : timer_(new QTimer) {
        QObject::connect(timer_, &QTimer::timeout, std::move(f));
        timer_->start(intervaloMs);
    }
    // Deleted later: the timer may be dropped from inside its own timeout.
    ~TemporizadorQt() override {
        // Stopped at once because the deletion waits for the event loop, and no timeout may fire
        // meanwhile.
        timer_->stop();
        timer_->deleteLater();
    }

private:
    QTimer *timer_;
};

class RelogioQt final : public Relogio {
public:
    // Wall-clock time, which can jump when the system clock is adjusted.
    std::int64_t agoraMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    std::unique_ptr<Temporizador> repetir(int intervaloMs, std::function<void()> f) override {
        return std::make_unique<TemporizadorQt>(intervaloMs, std::move(f));
    }

    Tarefa<void> esperar(int ms) override {
        Promessa<void> p;
        // The lambda's copy of the promise outlives this call.
        QTimer::singleShot(ms, QCoreApplication::instance(), [p] { p.cumprir(); });
        return p.tarefa();
    }
};

}  // namespace

Relogio &Relogio::doSistema() {
    static RelogioQt relogio;
    return relogio;
}

}  // namespace nucleo
