// Background work still running when the application object goes away, as
// when a SIGTERM or the closed window ends the program during a load.
// Without an application of its own: the test makes and ends one.
#include "nucleo/base/tarefa.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace nucleo {

TEST(TarefaNoFim, TrabalhoQueSobreviveAoAplicativoTerminaEmSilencio) {
    int argc = 1;
    char nome[] = "tarefa_fim_tests";
    char *argv[] = {nome, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    const Tarefa<int> t = noFundo([] {
        // Finishes only once the application has begun to go away.
        while (QCoreApplication::instance()) QThread::msleep(1);
        return 7;
    });
    app.reset();  // waits for the worker, as the end of the program does
    EXPECT_FALSE(t.pronta()) << "nobody is left to deliver the result to";
}

}  // namespace nucleo
