#pragma once
// The on/off switch of one parameter: a button, active above 0.5; a tap flips it.
#include "ui/controles/botao.h"
#include "ui/controles/vinculo.h"

namespace controles {

class Chave : public Botao {
public:
    Chave(std::string chave, QString rotulo, QRgb cor = tema::ciano, QRgb corTextoAtivo = tema::textoCiano,
          bool centrado = false, QWidget *parent = nullptr);

    const std::string &chave() const { return v_.chave; }

private:
    Vinculo v_;
};

}  // namespace controles
