// Keep-awake switch: asks the desktop's screen saver over the session bus
// (org.freedesktop.ScreenSaver) not to blank the screen while Orvalis plays.
// The calls are asynchronous, so a slow or hung service never holds up the UI
// thread. Without a bus or a service it says so in one debug line and does
// nothing else. The service itself drops what a client held when it leaves
// the bus, so nothing is sent at exit.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QObject>

#include <optional>

#include "nucleo/base/idioma.h"
#include "plataforma/plataforma.h"

namespace {

const QString kServico = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kCaminho = QStringLiteral("/org/freedesktop/ScreenSaver");

class TelaAcesaDbus final : public nucleo::TelaAcesa {
public:
    explicit TelaAcesaDbus(QString endereco) : endereco_(std::move(endereco)) {}
    ~TelaAcesaDbus() override {
        if (!endereco_.isEmpty()) QDBusConnection::disconnectFromBus(nomeConexao());
    }

    void manterAcesa(bool ligado) override {
        querAcesa_ = ligado;
        if (ligado && !esperando_ && !cookie_) inibir();
        if (!ligado && cookie_) liberar();
    }

private:
    QString nomeConexao() const { return QStringLiteral("orvalis-tela-acesa-%1").arg(quintptr(this)); }

    // The session bus, or the one at the given address (connected once).
    QDBusConnection barramento() const {
        if (endereco_.isEmpty()) return QDBusConnection::sessionBus();
        return QDBusConnection::connectToBus(endereco_, nomeConexao());
    }

    void inibir() {
        QDBusConnection bus = barramento();
        if (!bus.isConnected()) return semServico(bus.lastError());
        QDBusMessage pedido = QDBusMessage::createMethodCall(kServico, kCaminho, kServico, QStringLiteral("Inhibit"));
        pedido << QCoreApplication::applicationName() << QStringLiteral("Playing live");
        esperando_ = true;
        auto *vigia = new QDBusPendingCallWatcher(bus.asyncCall(pedido), &contexto_);
        QObject::connect(vigia, &QDBusPendingCallWatcher::finished, &contexto_, [this](QDBusPendingCallWatcher *v) {
            v->deleteLater();
            esperando_ = false;
            const QDBusPendingReply<uint> resposta = *v;
            if (resposta.isError()) return semServico(resposta.error());
            cookie_ = resposta.value();
            // Switched off while the request was on its way.
            if (!querAcesa_) liberar();
        });
    }

    void liberar() {
        QDBusMessage pedido = QDBusMessage::createMethodCall(kServico, kCaminho, kServico, QStringLiteral("UnInhibit"));
        pedido << *cookie_;
        cookie_.reset();
        barramento().asyncCall(pedido);
    }

    void semServico(const QDBusError &erro) {
        if (avisado_) return;
        avisado_ = true;
        qDebug().noquote() << QString::fromStdString(
            nucleo::idioma::t("tela acesa indisponível: {0}", {erro.message().toStdString()}));
    }

    const QString endereco_;
    QObject contexto_;  // ends the reply's handling with this object
    bool querAcesa_ = false;
    bool esperando_ = false;
    bool avisado_ = false;
    std::optional<uint> cookie_;  // what the service gave for the inhibition held
};

}  // namespace

std::unique_ptr<nucleo::TelaAcesa> plataforma::telaAcesa() { return std::make_unique<TelaAcesaDbus>(QString()); }

std::unique_ptr<nucleo::TelaAcesa> plataforma::telaAcesaEm(const std::string &endereco) {
    return std::make_unique<TelaAcesaDbus>(QString::fromStdString(endereco));
}
