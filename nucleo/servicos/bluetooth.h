#pragma once
// The Bluetooth LE central: radio state and scanning for MIDI keyboards.
#include <cstdint>

enum class RadioBluetooth : std::uint8_t { ligado, desligado, semPermissao, semSuporte, reiniciando, desconhecido };

class CentralBluetooth {
public:
    virtual ~CentralBluetooth() = default;
    virtual RadioBluetooth radio() = 0;
    virtual void procurar(bool ligado) = 0;
};
