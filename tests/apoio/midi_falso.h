#pragma once

// The real Midi over the fake device service and Bluetooth central, reading
// and saving an Estado's configuration and playing into that Estado, as the
// app wires its own; the Estado sends its MIDI out through it while it lives.

#include "bluetooth_falso.h"
#include "dispositivos_midi_falsos.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"

#include <string>

namespace apoio {

// A device as the fake service lists it; without a name, "Nome " and the id.
inline nucleo::DispositivoMidi dispositivo(std::string id,
                                           nucleo::TipoDispositivo tipo = nucleo::TipoDispositivo::outro,
                                           nucleo::Conexao c = nucleo::Conexao::desconectado, std::string nome = "",
                                           std::string nomeTipo = "USB") {
    return {id, nome.empty() ? "Nome " + id : nome, tipo, c, std::move(nomeTipo)};
}

struct MidiFalso {
    explicit MidiFalso(nucleo::Estado &estado)
        : estado(estado),
          midi(servico, bt,
               {[&estado]() -> nucleo::Configuracao & { return estado.cfg; },
                [&estado](const nucleo::BytesMidi &b) { estado.midi().mensagem(b); }}) {
        estado.definirSaidaMidi(&midi);
    }
    ~MidiFalso() { estado.definirSaidaMidi(nullptr); }
    MidiFalso(const MidiFalso &) = delete;
    MidiFalso &operator=(const MidiFalso &) = delete;

    nucleo::Estado &estado;
    DispositivosMidiFalsos servico;
    BluetoothFalso bt;
    nucleo::Midi midi;
};

}  // namespace apoio
