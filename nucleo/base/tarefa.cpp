/*
 * Gets calls onto the UI thread and work onto background threads, and decides where a failure that
 * no waiter took ends up. One mutex guards the process-wide handler, which is made at first use.
 */
#include "nucleo/base/tarefa.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <mutex>
#include <stdexcept>

namespace nucleo {
namespace {

std::mutex &trava() {
    static std::mutex m;
    return m;
}

std::function<void(std::exception_ptr)> &tratador() {
    static std::function<void(std::exception_ptr)> t;
    return t;
}

}  // namespace

void definirErroSemEspera(std::function<void(std::exception_ptr)> t) {
    std::lock_guard lock(trava());
    tratador() = std::move(t);
}

namespace detalhe {

void naThreadDaUi(std::function<void()> f) {
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on; noFundo's worker catches
    // this throw when the program is ending.
    if (!app) throw std::logic_error("tarefa sem QCoreApplication");
    QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

QThreadPool &trabalhadores() {
    static std::mutex m;
    static QPointer<QThreadPool> pool;
    std::lock_guard lock(m);
    // A child of the application: its end waits for the work still running, as it does for Qt's own pool.
    if (!pool) pool = new QThreadPool(QCoreApplication::instance());
    return *pool;
}

}  // namespace detalhe

void erroSemEspera(std::exception_ptr erro) {
    // Copied under the lock and called after its release, so a handler may itself call
    // definirErroSemEspera without deadlock.
    std::function<void(std::exception_ptr)> t;
    {
        std::lock_guard lock(trava());
        t = tratador();
    }
    // A throwing handler ends in the catches below, as a warning.
    try {
        if (t) {
            t(erro);
            return;
        }
        std::rethrow_exception(erro);
    } catch (const std::exception &e) {
        qWarning("falha sem tratamento: %s", e.what());
    } catch (...) {
        qWarning("falha sem tratamento");
    }
}

}  // namespace nucleo
