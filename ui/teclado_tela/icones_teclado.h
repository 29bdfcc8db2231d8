#pragma once
// The keyboard's icons, drawn with strokes in a square box.
#include <QColor>
#include <QRectF>

class QPainter;

namespace teclado_tela {

enum class Icone { setaBaixo, setaCima, esquerda, direita, menos, mais, piano };

void desenharIcone(QPainter &p, Icone icone, const QRectF &caixa, const QColor &cor);

}  // namespace teclado_tela
