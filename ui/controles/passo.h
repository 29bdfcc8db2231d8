#pragma once
// A stepper for one parameter: "‹" value "›"; each arrow moves by the
// parameter's step (1 for a continuous one) without wrapping; a double tap
// on the value restores the default. Only the value refreshes.
#include <QWidget>
#include <functional>

#include "ui/controles/vinculo.h"
#include "ui/tema/tema.h"

namespace controles {

class TextoLinha;

class Passo : public QWidget {
public:
    using Formatador = std::function<QString(double)>;

    Passo(std::string chave, QRgb cor = tema::texto, Formatador formatador = {}, QWidget *parent = nullptr);

    const std::string &chave() const { return v_.chave; }
    QWidget *menos() const { return menos_; }
    QWidget *mais() const { return mais_; }
    TextoLinha *valor() const { return valor_; }

private:
    QString texto() const;
    void passo(int sinal);

    Vinculo v_;
    Formatador formatador_;
    QWidget *menos_;
    TextoLinha *valor_;
    QWidget *mais_;
};

}  // namespace controles
