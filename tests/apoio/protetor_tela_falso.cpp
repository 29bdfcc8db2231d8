/*
 * Keeps one named connection to the given bus: registrar opens it and puts this object on it, the
 * slots log incoming calls in arrival order, and the destructor closes it.
 */
#include "protetor_tela_falso.h"

#include <QDBusConnection>

namespace {
const QString kServico = QStringLiteral("org.freedesktop.ScreenSaver");
}  // namespace

apoio::ProtetorTelaFalso::~ProtetorTelaFalso() {
    if (!conexao_.isEmpty()) QDBusConnection::disconnectFromBus(conexao_);
}

bool apoio::ProtetorTelaFalso::registrar(const QString &endereco) {
    // The object's address goes into the name, so two live instances never share a connection.
    conexao_ = QStringLiteral("protetor-tela-falso-%1").arg(quintptr(this));
    QDBusConnection bus = QDBusConnection::connectToBus(endereco, conexao_);
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, QDBusConnection::ExportAllSlots) &&
           bus.registerService(kServico);
}

uint apoio::ProtetorTelaFalso::Inhibit(const QString &aplicacao, const QString &motivo) {
    chamadas << QStringLiteral("Inhibit %1 %2").arg(aplicacao, motivo);
    return proximo_++;
}

void apoio::ProtetorTelaFalso::UnInhibit(uint cookie) { chamadas << QStringLiteral("UnInhibit %1").arg(cookie); }
