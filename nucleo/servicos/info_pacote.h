#pragma once
// Name and version of the installed program.
#include <QString>

class InfoPacote {
public:
    virtual ~InfoPacote() = default;
    virtual QString nome() const = 0;
    virtual QString versao() const = 0;
};
