#pragma once
// One setting of the configuration map: its title, one flat button per
// choice in a wrapping row and its note. A tap stores the choice through
// the configuration's setter, which saves it and tells whoever must hear.
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "nucleo/base/json.h"

namespace controles {

// One choice: its label and the value stored under the key.
struct Escolha {
    QString rotulo;
    nucleo::Json valor;
};

// The stored value of a configuration key, or its default when missing.
nucleo::Json valorCfg(const std::string &chave);
// A tap on a choice: stored, saved and heard by whoever must (the language,
// the engine's voice limit).
void escolher(const std::string &chave, const nucleo::Json &valor);

// The title (when not empty), the choices, lit when the stored value equals
// theirs (a value of another type lights none), and the note. Each button is
// named "opcao:" and the key.
QWidget *opcao(const QString &titulo, const std::string &chave, const std::vector<Escolha> &escolhas,
               const QString &nota = {});

}  // namespace controles
