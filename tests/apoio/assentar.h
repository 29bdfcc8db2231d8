#pragma once

// Waiting for the app to settle, for tests that would otherwise give the
// event loop a fixed time.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace apoio {

// Runs the event loop until nothing is due: posted events, zero timers, the
// idle work they chain and deferred deletions are done. What a worker or a
// timer brings later is not waited for: wait for it with rodarAte (apoio.h).
inline void assentar() {
    for (int passada = 0; passada < 10'000; ++passada) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) return;
    }
    ADD_FAILURE() << "the event loop never settled";
}

}  // namespace apoio
