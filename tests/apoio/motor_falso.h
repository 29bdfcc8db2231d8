#pragma once

// A recording fake engine: installs itself as the binding's function table
// while alive and records the playing calls the core makes, and the slot and
// instrument calls. Samples and instruments get handles counting up from 1
// and hold no sound: a sample "file" is the decimal text of its frame count
// (any other bytes make 1000 frames), so the sound library loads through it.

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
