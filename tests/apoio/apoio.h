#pragma once

// Helpers shared by the core tests.

#include "nucleo/base/json.h"
#include "nucleo/base/tarefa.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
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

// Every message the app logs while it lives, in order.
class CapturaDeLog {
public:
    CapturaDeLog() : anterior_(qInstallMessageHandler(&guardar)) { atual() = this; }
    ~CapturaDeLog() {
        qInstallMessageHandler(anterior_);
        atual() = nullptr;
    }
    CapturaDeLog(const CapturaDeLog &) = delete;
    CapturaDeLog &operator=(const CapturaDeLog &) = delete;

    // How many messages hold every one of the texts.
    std::size_t contendo(std::initializer_list<std::string_view> textos) const {
        return std::size_t(std::count_if(mensagens.begin(), mensagens.end(), [&](const std::string &m) {
            return std::all_of(textos.begin(), textos.end(),
                               [&](std::string_view t) { return m.find(t) != std::string::npos; });
        }));
    }

    std::vector<std::string> mensagens;

private:
    static CapturaDeLog *&atual() {
        static CapturaDeLog *c = nullptr;
        return c;
    }
    static void guardar(QtMsgType, const QMessageLogContext &, const QString &m) {
        static std::mutex trava;  // workers log too
        const std::lock_guard l(trava);
        if (atual()) atual()->mensagens.push_back(m.toStdString());
    }
    QtMessageHandler anterior_;
};

// Generous: a sanitizer build on a busy machine loads a hundred instruments slowly,
// and only a task that never ends should fail here.
template <class T>
T esperar(const nucleo::Tarefa<T> &t) {
    EXPECT_TRUE(rodarAte([&] { return t.pronta(); }, 15000));
    return t.resultado();
}

}  // namespace apoio
