/*
 * Draws one icon per call as strokes in a single colour, mapping a fixed grid onto the caller's
 * box so that the same coordinates serve every size. The painter's state is saved first and
 * restored last, so the transform, pen and brush set here don't leak to the caller.
 */
#include "ui/teclado_tela/icones_teclado.h"

#include <QPainter>
#include <QPolygonF>

namespace teclado_tela {

void desenharIcone(QPainter &p, Icone icone, const QRectF &caixa, const QColor &cor) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(caixa.topLeft());
    // The pen width scales with the box too: in a 16-pixel box the 2.2 stroke comes out about 1.5
    // pixels wide.
    p.scale(caixa.width() / 24, caixa.height() / 24);  // drawn on a 24-unit grid
    p.setPen(QPen(cor, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icone) {
    case Icone::setaBaixo:
        p.drawLine(QPointF(12, 4), QPointF(12, 19));
        p.drawPolyline(QPolygonF({{6, 13}, {12, 19}, {18, 13}}));
        break;
    case Icone::setaCima:
        p.drawLine(QPointF(12, 20), QPointF(12, 5));
        p.drawPolyline(QPolygonF({{6, 11}, {12, 5}, {18, 11}}));
        break;
    case Icone::esquerda: p.drawPolyline(QPolygonF({{15, 6}, {9, 12}, {15, 18}})); break;
    case Icone::direita: p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}})); break;
    case Icone::menos: p.drawLine(QPointF(6, 12), QPointF(18, 12)); break;
    case Icone::mais:
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        p.drawLine(QPointF(12, 6), QPointF(12, 18));
        break;
    case Icone::piano:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.setPen(QPen(cor, 1.6));
        // Each filled block ends at y = 13, where the thinner line below it starts.
        for (double x : {8.0, 12.0, 16.0}) {
            p.drawLine(QPointF(x, 13), QPointF(x, 20));
            p.fillRect(QRectF(x - 1.3, 4, 2.6, 9), cor);
        }
        break;
    }
    p.restore();
}

}  // namespace teclado_tela
