#pragma once

// Stands in for the system's MIDI device service: the test sets the device
// list, which connections fail or are held, and plays the system's callbacks;
// devices connect as soon as asked unless told otherwise. Records every
// connection, disconnection, message sent and virtual port.

#include "nucleo/servicos/dispositivos_midi.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace apoio {

class DispositivosMidiFalsos final : public nucleo::DispositivosMidi {
public:
    std::vector<nucleo::DispositivoMidi> lista;
    bool falhaAoIniciar = false;
    bool falhaAoListar = false;
    bool falhaPortaVirtual = false;
    std::string erroAoListar = "listagem quebrou";
    std::vector<std::pair<std::string, std::chrono::milliseconds>> conexoes;
    std::map<std::string, nucleo::Promessa<void>> pendentes;  // ids whose connection is held
    std::map<std::string, nucleo::ErroConexao::Tipo> falhas;
    std::vector<std::string> desconexoes;
    std::vector<std::pair<std::string, nucleo::BytesMidi>> enviados;
    std::vector<std::string> portas;
    nucleo::CentralBluetooth *transporte = nullptr;
    std::function<void(const std::string &, const nucleo::BytesMidi &)> recebe;
    std::function<void()> muda;
    std::set<std::string> segurar;

    void iniciar() override {
        if (falhaAoIniciar) throw std::runtime_error("sem sequenciador");
    }
    std::vector<nucleo::DispositivoMidi> listar() override {
        if (falhaAoListar) throw std::runtime_error(erroAoListar);
        return lista;
    }
    nucleo::Tarefa<void> conectar(std::string id, std::chrono::milliseconds limite) override {
        conexoes.emplace_back(id, limite);
        if (segurar.count(id)) return pendentes[id].tarefa();
        if (auto f = falhas.find(id); f != falhas.end()) return falhar(f->second);
        estado(id, nucleo::Conexao::conectado);
        return pronta();
    }
    void desconectar(const std::string &id) override {
        desconexoes.push_back(id);
        estado(id, nucleo::Conexao::desconectado);
    }
    void enviar(const std::string &id, const nucleo::BytesMidi &bytes) override { enviados.emplace_back(id, bytes); }
    std::string criarPortaVirtual(const std::string &nome) override {
        if (falhaPortaVirtual) throw std::runtime_error("sem porta");
        portas.push_back(nome);
        return "Falso:" + nome;  // as other programs would list it
    }
    void definirTransporteBle(nucleo::CentralBluetooth *t) override { transporte = t; }
    void aoReceber(std::function<void(const std::string &, const nucleo::BytesMidi &)> f) override {
        recebe = std::move(f);
    }
    void aoMudar(std::function<void()> f) override { muda = std::move(f); }

    void estado(const std::string &id, nucleo::Conexao c) {
        for (auto &d : lista)
            if (d.id == id) d.conexao = c;
    }
    // Ends a held connection: made, or failed as falha.
    void soltar(const std::string &id, std::optional<nucleo::ErroConexao::Tipo> falha = std::nullopt) {
        nucleo::Promessa<void> p = pendentes.at(id);
        pendentes.erase(id);
        segurar.erase(id);
        if (falha)
            p.falhar(std::make_exception_ptr(nucleo::ErroConexao(*falha, "recusou")));
        else {
            estado(id, nucleo::Conexao::conectado);
            p.cumprir();
        }
    }

private:
    static nucleo::Tarefa<void> pronta() { co_return; }
    static nucleo::Tarefa<void> falhar(nucleo::ErroConexao::Tipo t) {
        throw nucleo::ErroConexao(t, "GATT 133");
        co_return;
    }
};

}  // namespace apoio
