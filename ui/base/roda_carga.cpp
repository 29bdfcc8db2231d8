/*
 * Draws a three-quarter arc whose angle is read from the UI clock at each paint, so the repeating
 * timer only asks for repaints and a late frame does not slow the turn.
 */
#include "ui/base/roda_carga.h"

#include <QPainter>
#include <cmath>

#include "nucleo/base/relogio.h"
#include "ui/base/servicos.h"
#include "ui/tema/tema.h"

namespace ui {

RodaCarga::RodaCarga(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

RodaCarga::~RodaCarga() = default;

QSize RodaCarga::sizeHint() const {
    const QMargins m = contentsMargins();
    return {diametro + m.left() + m.right(), diametro + m.top() + m.bottom()};
}

void RodaCarga::showEvent(QShowEvent *) {
    quadros_ = relogio().repetir(quadroMs, [this] { update(); });
}

void RodaCarga::hideEvent(QHideEvent *) { quadros_.reset(); }

void RodaCarga::paintEvent(QPaintEvent *) {
    const double volta = double(relogio().cronometroUs() % voltaUs) / double(voltaUs);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(tema::ambar), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF anel = QRectF(contentsRect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: volta 0.25
    // gives a start of 0, and the falling start turns the ring clockwise.
    p.drawArc(anel, int(std::lround((90 - 360 * volta) * 16)), -270 * 16);
}

}  // namespace ui
