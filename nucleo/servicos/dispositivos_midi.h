#pragma once
// The MIDI device service: devices seen by the system, connected by
// subscription, the app's own virtual port and, while a Bluetooth LE
// transport is handed over, Bluetooth MIDI keyboards. Every callback arrives
// on the UI thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "nucleo/base/tarefa.h"

namespace nucleo {

class CentralBluetooth;

using BytesMidi = std::vector<std::uint8_t>;

enum class TipoDispositivo : std::uint8_t { outro, bluetooth, portaPropria };
// The numbers are part of the device-list signature: keep them.
enum class Conexao : std::uint8_t { desconectado = 0, conectando = 1, conectado = 2 };

struct DispositivoMidi {
    std::string id;    // stable across runs
    std::string nome;  // may be empty
    TipoDispositivo tipo = TipoDispositivo::outro;
    Conexao conexao = Conexao::desconectado;
    // The kind as the service names it ("USB", "VIRTUAL"); Bluetooth LE devices need none.
    std::string nomeTipo;
    bool operator==(const DispositivoMidi &) const = default;
};

// A connection that failed; tipo tells what the player is told.
class ErroConexao : public std::runtime_error {
public:
    enum class Tipo : std::uint8_t { pareamentoRecusado, tempoEsgotado, outro };
    ErroConexao(Tipo tipo, const std::string &texto) : std::runtime_error(texto), tipo(tipo) {}
    Tipo tipo;
};

class DispositivosMidi {
public:
    virtual ~DispositivosMidi() = default;
    // Opens the service; throws when MIDI cannot run on this machine.
    virtual void iniciar() = 0;
    // The devices now; empty before iniciar. Throws when the system cannot be asked.
    virtual std::vector<DispositivoMidi> listar() = 0;
    // Fails with ErroConexao; a connection not made within limite fails as tempoEsgotado.
    virtual Tarefa<void> conectar(std::string id, std::chrono::milliseconds limite) = 0;
    virtual void desconectar(const std::string &id) = 0;
    // One whole MIDI message to one device.
    virtual void enviar(const std::string &id, const BytesMidi &bytes) = 0;
    // Makes the port other programs play into; returns the name they list it
    // by. Throws when it cannot be made.
    virtual std::string criarPortaVirtual(const std::string &nome) = 0;
    // Bluetooth LE keyboards are listed and connected through this transport;
    // null removes it (and with it every Bluetooth LE device).
    virtual void definirTransporteBle(CentralBluetooth *transporte) = 0;
    // Each replaces the previous callback (an empty one cancels).
    virtual void aoReceber(std::function<void(const std::string &origem, const BytesMidi &bytes)> f) = 0;
    virtual void aoMudar(std::function<void()> f) = 0;
};

}  // namespace nucleo
