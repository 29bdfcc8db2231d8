#pragma once
// Name and version of the installed program.
#include <string>

namespace nucleo {

class InfoPacote {
public:
    virtual ~InfoPacote() = default;
    virtual std::string nome() const = 0;
    virtual std::string versao() const = 0;
};

}  // namespace nucleo
