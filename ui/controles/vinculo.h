#pragma once
// What every parameter-bound control shares: its key, looked up in the
// parameter table when the control is built (an unknown key is a
// programming error and throws std::out_of_range), and the state it shows.
#include <QString>
#include <optional>
#include <string>

#include "nucleo/params.h"

namespace nucleo {
class Estado;
}

struct Vinculo {
    explicit Vinculo(std::string chave);

    std::string chave;
    const nucleo::Param &param;
    nucleo::Estado &estado;

    double valor() const;
    double posicao() const;
    QString texto() const;  // the parameter's formatter on the value
};

// The number of the controller bound to alvo (a parameter or command key), or none.
std::optional<QString> ccDe(const std::string &alvo);
