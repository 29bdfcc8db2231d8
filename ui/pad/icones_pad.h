#pragma once
// The pad's icons, stroked in a square box: the infinity sign and the
// adjust sliders.
#include <QColor>
#include <QRectF>

class QPainter;

namespace pad {

void pintarInfinito(QPainter &p, const QRectF &caixa, const QColor &cor);
void pintarAjustes(QPainter &p, const QRectF &caixa, const QColor &cor);

}  // namespace pad
