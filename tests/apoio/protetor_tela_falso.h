// A screen saver service (org.freedesktop.ScreenSaver) that records the
// Inhibit and UnInhibit calls it receives, registered on a bus of the test's.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace apoio {

class ProtetorTelaFalso : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    ~ProtetorTelaFalso() override;
    // Takes the service's name and path on the bus at endereco.
    bool registrar(const QString &endereco);

    // Each call as "Inhibit <application> <reason>" or "UnInhibit <cookie>".
    QStringList chamadas;

public slots:
    uint Inhibit(const QString &aplicacao, const QString &motivo);
    void UnInhibit(uint cookie);

private:
    uint proximo_ = 40;  // cookies given out, not starting at 0 or 1
    QString conexao_;
};

}  // namespace apoio
