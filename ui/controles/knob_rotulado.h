#pragma once
// A knob with its caption above and its value below, as narrow as its content.
#include <QWidget>

#include "ui/tema/tema.h"

namespace controles {

class Knob;
class TextoLinha;
class Valor;

class KnobRotulado : public QWidget {
public:
    KnobRotulado(std::string chave, QString legenda, double diametro, QRgb corKnob, QRgb corValor = tema::texto,
                 QWidget *parent = nullptr);

    Knob *knob() const { return knob_; }
    Valor *valor() const { return valor_; }
    TextoLinha *legenda() const { return legenda_; }

private:
    TextoLinha *legenda_;
    Knob *knob_;
    Valor *valor_;
};

}  // namespace controles
