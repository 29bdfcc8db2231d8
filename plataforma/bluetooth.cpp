// Bluetooth LE central: QtBluetooth for the radio state and for scanning;
// BlueZ, asked over D-Bus, makes the connection, after which its MIDI
// driver shows the keyboard as a sequencer client (we never read it over
// GATT ourselves).
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <memory>

#include "plataforma/plataforma.h"

namespace {

using nucleo::AparelhoBle;
using nucleo::CentralBluetooth;
using nucleo::ErroConexao;
using nucleo::Promessa;
using nucleo::RadioBluetooth;
using nucleo::Tarefa;

// The service a device must announce to be listed by anotar.
const QBluetoothUuid servicoMidi(QStringLiteral("03b80e5a-ede8-4b33-a751-6ce34ec4c700"));
const QString bluez = QStringLiteral("org.bluez");

// Only a powered-off host counts as off; connectable and discoverable modes both count as on.
RadioBluetooth radioDe(QBluetoothLocalDevice::HostMode modo) {
    return modo == QBluetoothLocalDevice::HostPoweredOff ? RadioBluetooth::desligado : RadioBluetooth::ligado;
}

// Sorts a D-Bus error by its name, since the message is free text. The authentication test is a
// prefix match, so AuthenticationTimeout becomes a refused pairing and not a timeout. An error
// without a message shows its name instead.
ErroConexao erroDe(const QDBusError &e) {
    const QString nome = e.name();
    if (nome.startsWith(QStringLiteral("org.bluez.Error.Authentication")))
        return ErroConexao(ErroConexao::Tipo::pareamentoRecusado, e.message().toStdString());
    if (nome == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
        nome == QStringLiteral("org.freedesktop.DBus.Error.Timeout"))
        return ErroConexao(ErroConexao::Tipo::tempoEsgotado, e.message().toStdString());
    if (nome == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
        return ErroConexao(ErroConexao::Tipo::outro, "no permission for Bluetooth");
    return ErroConexao(ErroConexao::Tipo::outro, (e.message().isEmpty() ? nome : e.message()).toStdString());
}

// One D-Bus call to BlueZ, finished on the UI thread.
Tarefa<QDBusMessage> chamar(QDBusMessage pedido, std::chrono::milliseconds limite, QObject *contexto) {
    QDBusConnection barramento = QDBusConnection::systemBus();
    // This is no coroutine, so the exception leaves the call directly; the callers here are
    // coroutines, and it ends up in their task.
    if (!barramento.isConnected()) throw ErroConexao(ErroConexao::Tipo::outro, "no system D-Bus");
    Promessa<QDBusMessage> p;
    // The watcher is a child of contexto and is deleted with it if the reply has not come by then.
    auto *vigia = new QDBusPendingCallWatcher(barramento.asyncCall(pedido, static_cast<int>(limite.count())), contexto);
    // The lambda copies the promise, which has to outlive this function until the reply arrives.
    QObject::connect(vigia, &QDBusPendingCallWatcher::finished, contexto, [p, vigia] {
        // Deferred because the watcher is still emitting this very signal, and its error or reply
        // is read just below.
        vigia->deleteLater();
        if (vigia->isError())
            p.falhar(std::make_exception_ptr(erroDe(vigia->error())));
        else
            p.cumprir(vigia->reply());
    });
    return p.tarefa();
}

// Keeps the last known radio state and the devices found so far, and tells one listener for each
// when they change. Qt signals feed both; connecting goes through BlueZ in two steps, first
// finding the object path of an address and then calling a method on it.
class CentralBlueZ final : public QObject, public CentralBluetooth {
public:
    RadioBluetooth radio() override { return radio_; }

    Tarefa<void> iniciar() override {
        // Only the first call does the setup. Later ones leave the adapter and its signal
        // connection alone, so a mode change is not reported twice.
        if (!local_) {
            local_ = std::make_unique<QBluetoothLocalDevice>();
            if (!local_->isValid()) {
                radio_ = RadioBluetooth::semSuporte;
            } else {
                radio_ = radioDe(local_->hostMode());
                connect(local_.get(), &QBluetoothLocalDevice::hostModeStateChanged, this,
                        [this](QBluetoothLocalDevice::HostMode modo) {
                            radio_ = radioDe(modo);
                            // Fires for later changes only; the state read at startup is had from
                            // radio() once this task is done.
                            if (radioMudou_) radioMudou_();
                        });
            }
        }
        co_return;
    }

    void procurar(bool ligado) override {
        if (!ligado) {
            if (agente_) agente_->stop();
            return;
        }
        // The agent is made on the first scan and kept, so stopping and starting again does not
        // connect the signals a second time.
        if (!agente_) {
            agente_ = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
            agente_->setLowEnergyDiscoveryTimeout(0);  // until told to stop
            connect(agente_.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                    [this](const QBluetoothDeviceInfo &info) { anotar(info); });
            // A device may announce its name or services only after it was first seen, so updates
            // pass through the same filter.
            connect(agente_.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                    [this](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) { anotar(info); });
        }
        // Asking again during a scan changes nothing.
        if (agente_->isActive()) return;
        agente_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        // A radio that is off gets a fixed text of its own; other failures carry Qt's description.
        // Both are thrown straight to the caller.
        if (agente_->error() == QBluetoothDeviceDiscoveryAgent::PoweredOffError)
            throw std::runtime_error("Bluetooth is off");
        if (agente_->error() != QBluetoothDeviceDiscoveryAgent::NoError)
            throw std::runtime_error(agente_->errorString().toStdString());
    }

    // One listener at a time: a new function replaces the old one, and an empty one switches the
    // notice off.
    void aoMudarRadio(std::function<void()> f) override { radioMudou_ = std::move(f); }
    std::vector<AparelhoBle> aparelhos() override { return aparelhos_; }
    void aoMudarAparelhos(std::function<void()> f) override { aparelhosMudaram_ = std::move(f); }

    // The address is taken by value because it is used across suspensions. The limit covers only
    // the Connect call; the path lookup before it has its own 5 seconds, so a limit of 20 s can
    // take up to 25 s in all.
    Tarefa<void> conectar(std::string endereco, std::chrono::milliseconds limite) override {
        const QString caminho = co_await caminhoDe(endereco);
        QDBusMessage pedido = QDBusMessage::createMethodCall(bluez, caminho, QStringLiteral("org.bluez.Device1"),
                                                             QStringLiteral("Connect"));
        co_await chamar(pedido, limite, this);
    }

    // The task is dropped, so the caller learns nothing of the outcome.
    void desconectar(const std::string &endereco) override { desligar(endereco); }

private:
    void anotar(const QBluetoothDeviceInfo &info) {
        // A bit test, so devices that speak both classic Bluetooth and Low Energy pass too.
        if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
        if (!info.serviceUuids().contains(servicoMidi)) return;
        AparelhoBle a{info.address().toString().toStdString(), info.name().toStdString()};
        auto it = std::find_if(aparelhos_.begin(), aparelhos_.end(),
                               [&](const AparelhoBle &b) { return b.endereco == a.endereco; });
        // Scans report the same device again and again; an entry that compares equal ends here
        // without waking the listener.
        if (it != aparelhos_.end() && *it == a) return;
        if (it != aparelhos_.end())
            *it = a;
        else
            aparelhos_.push_back(a);
        if (aparelhosMudaram_) aparelhosMudaram_();
    }

    // BlueZ's object path of the device with this address.
    Tarefa<QString> caminhoDe(std::string endereco) {
        // BlueZ answers with all its objects at once, as a map from path to interfaces to
        // properties.
        QDBusMessage pedido = QDBusMessage::createMethodCall(bluez, QStringLiteral("/"),
                                                             QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                             QStringLiteral("GetManagedObjects"));
        const QDBusMessage resposta = co_await chamar(pedido, std::chrono::seconds(5), this);
        const QString procurado = QString::fromStdString(endereco);
        if (!resposta.arguments().isEmpty()) {
            const QDBusArgument objetos = resposta.arguments().at(0).value<QDBusArgument>();
            // The reply is read as a stream: each entry must be opened, read as key then value,
            // and closed before the next.
            objetos.beginMap();
            while (!objetos.atEnd()) {
                QDBusObjectPath caminho;
                QMap<QString, QVariantMap> interfaces;
                objetos.beginMapEntry();
                objetos >> caminho >> interfaces;
                objetos.endMapEntry();
                // Adapters and other objects lack this interface and are skipped.
                const auto dev = interfaces.constFind(QStringLiteral("org.bluez.Device1"));
                if (dev != interfaces.cend() &&
                    dev->value(QStringLiteral("Address")).toString().compare(procurado, Qt::CaseInsensitive) == 0)
                    co_return caminho.path();
            }
            objetos.endMap();
        }
        // Also reached when the reply carries no arguments.
        throw ErroConexao(ErroConexao::Tipo::outro, endereco + ": unknown to BlueZ");
    }

    // Standard exceptions stop inside, because desconectar leaves nobody to receive them.
    Tarefa<void> desligar(std::string endereco) {
        try {
            const QString caminho = co_await caminhoDe(endereco);
            co_await chamar(QDBusMessage::createMethodCall(bluez, caminho, QStringLiteral("org.bluez.Device1"),
                                                           QStringLiteral("Disconnect")),
                            std::chrono::seconds(5), this);
        } catch (const std::exception &) {
            // Already gone.
        }
    }

    std::unique_ptr<QBluetoothLocalDevice> local_;
    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> agente_;
    // Stays unknown until iniciar has looked at the adapter.
    RadioBluetooth radio_ = RadioBluetooth::desconhecido;
    // One entry per address, in order of discovery; stopping the scan does not empty it.
    std::vector<AparelhoBle> aparelhos_;
    std::function<void()> radioMudou_;
    std::function<void()> aparelhosMudaram_;
};

}  // namespace

// Each call makes a separate central, owned by the caller, with its own device list and listeners.
std::unique_ptr<CentralBluetooth> plataforma::bluetooth() { return std::make_unique<CentralBlueZ>(); }
