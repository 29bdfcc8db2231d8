#pragma once

// Midi: the app's side of the MIDI world. It connects devices by itself,
// hands every received message to the state unless the player switched the
// device off, sends the app's MIDI-out to the chosen outputs, remembers
// Bluetooth keyboards once paired so they reconnect, and publishes the
// device list, the MIDI error and the Bluetooth state for the settings.
// UI thread only.

#include "nucleo/base/observavel.h"
#include "nucleo/base/tarefa.h"
#include "nucleo/midi/saida_midi.h"
#include "nucleo/servicos/analytics.h"
#include "nucleo/servicos/bluetooth.h"
#include "nucleo/servicos/dispositivos_midi.h"

#include "nucleo/base/json.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nucleo {

class Configuracao;

// Bluetooth MIDI as the settings show it.
enum class Bt : std::uint8_t { desligado, iniciando, procurando, erro, radioDesligado, semPermissao, semSuporte };

class Midi : public QObject, public SaidaMidi {
    Q_OBJECT
public:
    // What Midi needs of the rest of the app.
    struct Ligacoes {
        // The configuration it reads and changes ("midiDesligados", "bluetooth",
        // "bleConhecidos", "portaVirtual", "midiOutDev").
        std::function<Configuracao &()> cfg;
        // Every message from a device that is not switched off.
        std::function<void(const BytesMidi &)> receber;
        std::function<void(const std::string &nome, const ParametrosAnalytics &)> evento =
            [](const std::string &, const ParametrosAnalytics &) {};
    };

    Midi(DispositivosMidi &servico, CentralBluetooth &bluetooth, Ligacoes ligacoes);
    // The app's one instance: the registered services, Estado's configuration
    // and input; it becomes Estado's MIDI-out sender.
    static Midi &i();

    static constexpr std::chrono::milliseconds intervaloAtualizar{3000};
    static constexpr std::chrono::milliseconds limiteConexao{8000};
    static constexpr std::chrono::milliseconds limiteConexaoBle{30000};

    Tarefa<void> iniciar();
    Tarefa<void> atualizar();
    void enviar(const BytesMidi &bytes) override;
    std::vector<DispositivoMidi> saidas() const;

    bool ligado(const DispositivoMidi &d) const;
    bool conhecido(const DispositivoMidi &d) const;
    bool conectando(const DispositivoMidi &d) const;
    Tarefa<void> alternar(DispositivoMidi d);

    Tarefa<void> conectarBluetooth(DispositivoMidi d, bool automatico = false);
    Tarefa<void> procurarBluetooth();
    Tarefa<void> desligarBluetooth();
    Tarefa<void> esquecerBluetooth(DispositivoMidi d);

    Observavel<std::vector<DispositivoMidi>> dispositivos;
    Observavel<std::optional<std::string>> erroMidi;
    Observavel<Bt> estadoBt{Bt::desligado};
    Observavel<std::optional<std::string>> msgBt;
    // The name other programs list the app's virtual port by; none while there is no port.
    Observavel<std::optional<std::string>> portaVirtual;

    const QTimer &timerAtualizar() const { return timer_; }
    // How long the radio may take to start (shortened by tests).
    std::chrono::milliseconds limiteBluetooth{10000};

private:
    void configurarTransportes();
    void assinar();
    Tarefa<void> ligarBluetooth();
    Tarefa<void> aoMudarRadio();
    Tarefa<void> conectarAuto(DispositivoMidi d);
    // Tells the screens to look again (emConexao changed) even when the list is the same.
    void republicar();
    bool cfgLigado(const char *chave) const;
    bool desligadoPeloId(const std::string &id) const;

    DispositivosMidi &servico_;
    CentralBluetooth &bt_;
    Ligacoes lig_;
    std::set<std::string> emConexao_;
    std::uint64_t listagens_ = 0;
    std::uint64_t publicada_ = 0;
    bool iniciado_ = false;
    bool ouvindoRadio_ = false;
    CentralBluetooth *transporteBle_ = nullptr;
    QTimer timer_;
};

}  // namespace nucleo
