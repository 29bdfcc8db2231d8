#pragma once
// The Bluetooth LE central: radio state, scanning for MIDI keyboards and
// connecting them. Every callback arrives on the UI thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nucleo/base/tarefa.h"

namespace nucleo {

enum class RadioBluetooth : std::uint8_t { ligado, desligado, semPermissao, semSuporte, reiniciando, desconhecido };

// A Bluetooth MIDI keyboard found by scanning.
struct AparelhoBle {
    std::string endereco;
    std::string nome;
    bool operator==(const AparelhoBle &) const = default;
};

class CentralBluetooth {
public:
    virtual ~CentralBluetooth() = default;
    // desconhecido until iniciar has finished.
    virtual RadioBluetooth radio() = 0;
    // Starts or stops scanning; starting throws when the scan cannot begin.
    virtual void procurar(bool ligado) = 0;
    // Starts the Bluetooth side; finishes once the radio state is known.
    virtual Tarefa<void> iniciar() = 0;
    // Called on every change of radio(); an empty function cancels.
    virtual void aoMudarRadio(std::function<void()> f) = 0;
    // Keyboards found since scanning began.
    virtual std::vector<AparelhoBle> aparelhos() = 0;
    virtual void aoMudarAparelhos(std::function<void()> f) = 0;
    // Fails with ErroConexao (nucleo/servicos/dispositivos_midi.h).
    virtual Tarefa<void> conectar(std::string endereco, std::chrono::milliseconds limite) = 0;
    virtual void desconectar(const std::string &endereco) = 0;
};

}  // namespace nucleo
