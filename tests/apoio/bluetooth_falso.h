#pragma once

// Stands in for the Bluetooth LE central: the test sets the radio state,
// whether starting answers and whether a scan fails, and records each scan
// switched on or off. It finds no keyboards of its own.

#include "nucleo/servicos/bluetooth.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace apoio {

class BluetoothFalso final : public nucleo::CentralBluetooth {
public:
    nucleo::RadioBluetooth estadoRadio = nucleo::RadioBluetooth::ligado;
    bool iniciado = false;
    bool respondeAoIniciar = true;
    bool buscaFalha = false;
    std::vector<bool> buscas;
    std::function<void()> radioMudou;
    std::optional<nucleo::Promessa<void>> inicio;

    nucleo::RadioBluetooth radio() override { return iniciado ? estadoRadio : nucleo::RadioBluetooth::desconhecido; }
    void procurar(bool ligado) override {
        if (ligado && buscaFalha) throw std::runtime_error("adaptador ocupado");
        buscas.push_back(ligado);
    }
    nucleo::Tarefa<void> iniciar() override {
        inicio.emplace();
        if (respondeAoIniciar) {
            iniciado = true;
            inicio->cumprir();
        }
        return inicio->tarefa();
    }
    void aoMudarRadio(std::function<void()> f) override { radioMudou = std::move(f); }
    std::vector<nucleo::AparelhoBle> aparelhos() override { return {}; }
    void aoMudarAparelhos(std::function<void()>) override {}
    nucleo::Tarefa<void> conectar(std::string, std::chrono::milliseconds) override { co_return; }
    void desconectar(const std::string &) override {}
    ~BluetoothFalso() override {
        if (inicio) inicio->cumprir();  // nothing left waiting at the end of a test
    }
};

}  // namespace apoio
