#pragma once

// The real sound library over catalogue instruments held in memory, one SFZ
// each, for tests of what loads instruments: the test may hold an
// instrument's loads and end them later, in any order, or make them fail.
// Use it with MotorFalso (its samples hold no sound), or, for an instrument
// given a sound, with the real engine.

#include "nucleo/base/tarefa.h"
#include "nucleo/biblioteca/biblioteca.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace apoio {

class BibliotecaDeTeste {
public:
    struct Instrumento {
        std::string id;
        std::string nome;
        int zonas = 1;
        double release = 0.3;  // seconds
        int quadros = 1000;    // of its samples together, one per zone, mono 16-bit
        // A sound file the real engine decodes, in one region over every key
        // with its root at 60 (zonas and quadros then say nothing).
        std::vector<std::uint8_t> som = {};
    };

    // The catalogue is read at once (the library's init waits on the event loop).
    explicit BibliotecaDeTeste(std::vector<Instrumento> instrumentos);

    // Loads of "f:" + id wait until terminar or falhar.
    void segurar(const std::string &id);
    void terminar(const std::string &id);
    void falhar(const std::string &id, const std::string &mensagem);
    // The instruments whose loads started, in order (a load asks for its SFZ once).
    const std::vector<std::string> &lidos() const { return lidos_; }
    int leituras(const std::string &id) const;

    nucleo::Biblioteca b;

private:
    nucleo::Tarefa<std::vector<std::uint8_t>> ler(const std::string &chave);

    std::map<std::string, std::vector<std::uint8_t>> assets_;
    std::set<std::string> segurados_;
    std::map<std::string, std::vector<nucleo::Promessa<std::vector<std::uint8_t>>>> esperando_;
    std::vector<std::string> lidos_;
};

}  // namespace apoio
