// A D-Bus session bus of a test's own: a dbus-daemon with no service files,
// listening in a temporary folder, so nothing on the machine answers on it
// but what the test registers.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace apoio {

class BarramentoPrivado {
public:
    BarramentoPrivado() = default;
    ~BarramentoPrivado();
    BarramentoPrivado(const BarramentoPrivado &) = delete;
    BarramentoPrivado &operator=(const BarramentoPrivado &) = delete;

    // Starts the daemon and waits for its address; false when it cannot run.
    bool iniciar();
    // For QDBusConnection::connectToBus.
    const QString &endereco() const { return endereco_; }
    // What the daemon said, for a failure's message.
    QString registro();

private:
    QTemporaryDir pasta_;
    QProcess processo_;
    QString endereco_;
};

}  // namespace apoio
