#pragma once

// For the core's fuzz targets: the application object the core needs, made
// once and quiet (the readers log what they skip), and a wait for a task
// that runs the event loop. A task that never ends is a hang, which the
// fuzzer's own timeout reports.

#include <QCoreApplication>

#include <climits>

#include "apoio.h"
#include "nucleo/base/tarefa.h"
#include "so_erro_de_formato.h"

namespace fuzz {

inline void iniciarAplicacao() {
    static int argc = 1;
    static char nome[] = "fuzz";
    static char *argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

template <class T>
void esperar(const nucleo::Tarefa<T> &t) {
    apoio::rodarAte([&] { return t.pronta(); }, INT_MAX);
}

}  // namespace fuzz
