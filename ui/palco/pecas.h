#pragma once
// What the engine cards of the stage page are put together with: their
// rows and columns, a knob with its value, the engine of a word, and the
// spacing and muted colour they share.
#include <QRgb>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>

#include "ui/tema/tema.h"

class QBoxLayout;

namespace controles {
class Valor;
}

namespace palco {

// Rows of a card's body and of its engine strip stand this far apart.
inline constexpr int espacoLinhas = 8;
// Text of what is switched off.
inline constexpr QRgb mutado = tema::textoRotulo;

// The engine's index 0..3 from its word.
int indiceMotor(const std::string &motor);

// Widgets one under the other, centred, espaco apart.
QWidget *coluna(std::initializer_list<QWidget *> filhos, int espaco = 4);
// Widgets side by side sharing the width, top-aligned, espaco apart.
QWidget *linha(std::initializer_list<QWidget *> filhos, int espaco = 4);

// A caption, the knob of a key and its value text, added to a row ("DRIVE ◯ +4.0dB").
controles::Valor *knobComValor(QBoxLayout &linha, const QString &legenda, const std::string &chave, double diametro,
                               QRgb cor, QRgb corValor, double tamanhoValor);

}  // namespace palco
