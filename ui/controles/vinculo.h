#pragma once
// What every parameter-bound control shares: its key, looked up in the
// parameter table when the control is built (an unknown key is a
// programming error and throws std::out_of_range), and the state it shows.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/estado/params.h"

namespace nucleo {
class Estado;
}

namespace controles {

struct Vinculo {
    explicit Vinculo(std::string chave);

    std::string chave;
    const nucleo::Param &param;
    nucleo::Estado &estado;

    double valor() const;
    double posicao() const;
    QString texto() const;  // the parameter's formatter on the value
};

// One usable entry of the stored controller map.
struct EntradaMapa {
    std::string alvo;
    int cc = 0;
    int ch = 0;              // 0 = any channel
    std::optional<int> chA;  // the channel it was learned on, when stored
    bool operator==(const EntradaMapa &) const = default;
};

// The usable entries of the stored map, in stored order: an entry without a
// text "alvo" or an integer "cc" is left out (the map is stored JSON).
std::vector<EntradaMapa> entradasMapa();
// The first usable entry of alvo (a parameter or command key), or none.
std::optional<EntradaMapa> entradaDe(const std::string &alvo);
// The number of the controller bound to alvo, or none.
std::optional<QString> ccDe(const std::string &alvo);

}  // namespace controles
