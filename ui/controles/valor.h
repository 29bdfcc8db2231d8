#pragma once
// The formatted value of one parameter, on one line.
#include "ui/controles/texto_linha.h"
#include "ui/controles/vinculo.h"

namespace controles {

class Valor : public TextoLinha {
public:
    Valor(std::string chave, QRgb cor = tema::texto, double tamanho = 10, Qt::Alignment alinhamento = Qt::AlignCenter,
          QWidget *parent = nullptr);

    const std::string &chave() const { return v_.chave; }

private:
    Vinculo v_;
};

}  // namespace controles
