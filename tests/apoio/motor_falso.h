#pragma once

// A recording fake engine: installs itself as the binding's function table
// while alive and records the playing calls the core makes.

#include "nativo/motor_ffi.h"

#include <string>
#include <vector>

namespace apoio {

struct Chamada {
    std::string nome;
    std::vector<double> args;
    bool operator==(const Chamada &) const = default;
};

class MotorFalso {
public:
    MotorFalso();
    ~MotorFalso();
    MotorFalso(const MotorFalso &) = delete;
    MotorFalso &operator=(const MotorFalso &) = delete;

    // Calls of one function, in order.
    std::vector<Chamada> de(const std::string &nome) const;

    std::vector<Chamada> chamadas;

private:
    nativo::Funcoes tabela_;
};

std::ostream &operator<<(std::ostream &os, const Chamada &c);

}  // namespace apoio
