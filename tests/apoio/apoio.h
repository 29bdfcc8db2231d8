#pragma once

// Helpers shared by the core tests.

#include "nucleo/json.h"
#include "nucleo/tarefa.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace apoio {

// Runs the event loop until pronto() holds or limiteMs passes.
template <class P>
bool rodarAte(P pronto, int limiteMs = 3000) {
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto()) {
        if (relogio.elapsed() > limiteMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Runs the event loop for about ms milliseconds.
inline void rodarPor(int ms) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The keys of a JSON object in their stored order.
inline std::vector<std::string> chavesDe(const nucleo::Json &j) {
    std::vector<std::string> r;
    for (const auto &[k, v] : j.items()) r.push_back(k);
    return r;
}

// The message of a failure handed to an error hook.
inline std::string textoDe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return x.what();
    }
}

template <class T>
T esperar(const nucleo::Tarefa<T> &t) {
    EXPECT_TRUE(rodarAte([&] { return t.pronta(); }));
    return t.resultado();
}

}  // namespace apoio
