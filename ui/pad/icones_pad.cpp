/*
 * Strokes two icons whose measures are all fractions of the box's width, so they scale with it.
 * Each function saves and restores the painter, leaving the caller's pen, brush and hints as they
 * were.
 */
#include "ui/pad/icones_pad.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace pad {

void pintarInfinito(QPainter &p, const QRectF &caixa, const QColor &cor) {
    // A lemniscate of Bernoulli, filling the box's width.
    constexpr int pontos = 64;
    // In a box 18 wide, a is 8.1 and the stroke 2, so the loops reach about to the box's sides.
    const double a = caixa.width() * 0.45, traco = caixa.width() / 9;
    QPainterPath laco;
    // The bound is inclusive: the last point, at a full turn, falls back on the first and closes
    // the loop.
    for (int i = 0; i <= pontos; ++i) {
        const double t = 2 * std::numbers::pi * i / pontos, s = std::sin(t), c = std::cos(t);
        const QPointF ponto = caixa.center() + QPointF(a * c / (1 + s * s), a * s * c / (1 + s * s));
        i == 0 ? laco.moveTo(ponto) : laco.lineTo(ponto);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, traco, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(laco);
    p.restore();
}

void pintarAjustes(QPainter &p, const QRectF &caixa, const QColor &cor) {
    // Three lines, each with its knob at a different place.
    constexpr double knobs[] = {0.7, 0.3, 0.55};
    const double lado = caixa.width(), traco = lado / 10;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, traco, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        // The lines lie at 0.22, 0.50 and 0.78 of the side.
        const double y = caixa.top() + lado * (0.22 + 0.28 * i);
        const double x = caixa.left() + lado * knobs[i];
        p.drawLine(QPointF(caixa.left() + lado * 0.1, y), QPointF(caixa.right() - lado * 0.1, y));
        p.drawLine(QPointF(x, y - lado * 0.11), QPointF(x, y + lado * 0.11));
    }
    p.restore();
}

}  // namespace pad
