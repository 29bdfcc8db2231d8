// Waiting for a task in a benchmark: the thread sleeps in its event loop
// until the task's waiters are resumed, as the app's UI thread does, instead
// of spinning beside the workers whose time is being measured.
#pragma once

#include <QEventLoop>

#include "nucleo/base/tarefa.h"

template <class T>
T esperar(const nucleo::Tarefa<T> &t) {
    if (!t.pronta()) {
        QEventLoop laco;
        t.quandoPronta(&laco, [&laco](const nucleo::Tarefa<T> &) { laco.quit(); });
        laco.exec();
    }
    return t.resultado();
}
