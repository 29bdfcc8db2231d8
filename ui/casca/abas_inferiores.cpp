/*
 * Draws the bottom tab bar and turns taps on it into page changes. The bar keeps no current page
 * of its own: it reads tela() from CascaState when painting and calls irPara on a tap, while the
 * state's mostrar signal triggers the repaint. Painting and the size hint share the same margins
 * and icon size, so those have to change together.
 */
#include "ui/casca/abas_inferiores.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "ui/casca/casca_state.h"
#include "ui/tema/tema.h"

namespace casca {

namespace {

constexpr int margem = 6;  // above the icon and below the label
constexpr int icone = 20;

QFont fonteRotulo(bool atual) { return tema::fonteMono(8.5, atual ? 700 : 500, 0.04); }

// The page icons, drawn with strokes in a 20 x 20 box.
void desenharIcone(QPainter &p, int pagina, const QColor &cor) {
    switch (pagina) {
    case 0: {  // a piano keyboard
        p.drawRoundedRect(QRectF(2, 3, 16, 14), 1.5, 1.5);
        for (double x : {6.0, 10.0, 14.0}) {
            p.drawLine(QPointF(x, 11), QPointF(x, 17));
            p.fillRect(QRectF(x - 1.2, 3, 2.4, 8), cor);
        }
        break;
    }
    case 1: {  // stacked layers, outlined
        p.drawPolygon(QPolygonF({{10, 2}, {18, 7}, {10, 12}, {2, 7}}));
        p.drawPolyline(QPolygonF({{2, 11}, {10, 16}, {18, 11}}));
        break;
    }
    case 2: {  // a music library, outlined
        p.drawRect(QRectF(6, 2, 12, 12));
        p.drawPolyline(QPolygonF({{2, 6}, {2, 18}, {14, 18}}));
        p.drawEllipse(QPointF(11, 10), 1.8, 1.8);
        p.drawPolyline(QPolygonF({{12.8, 10}, {12.8, 5}, {15, 5}}));
        break;
    }
    case 3: {  // a music queue
        p.drawLine(QPointF(2, 5), QPointF(13, 5));
        p.drawLine(QPointF(2, 9), QPointF(13, 9));
        p.drawLine(QPointF(2, 13), QPointF(9, 13));
        p.drawEllipse(QPointF(14, 15), 2.2, 2.2);
        p.drawPolyline(QPolygonF({{16.2, 15}, {16.2, 4}, {18.5, 4}}));
        break;
    }
    default: {  // a circular multi-pin connector
        p.drawEllipse(QPointF(10, 10), 8, 8);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(cor);
        for (int k = 0; k < 5; ++k) {
            // Spreads five pins over a half circle, from pi to 2 pi in steps of pi/4. As y grows
            // downward, the arc bulges upward: the first pin is at (5.5, 11), the middle one at
            // (10, 6.5), the last at (14.5, 11).
            double angulo = std::numbers::pi * (1.0 + k / 4.0);
            p.drawEllipse(QPointF(10 + 4.5 * std::cos(angulo), 11 + 4.5 * std::sin(angulo)), 1.1, 1.1);
        }
        p.restore();
        p.drawLine(QPointF(10, 15), QPointF(10, 17));
        break;
    }
    }
}

}  // namespace

AbasInferiores::AbasInferiores(CascaState &estado, QWidget *parent) : QWidget(parent), estado_(estado) {
    // Tells Qt not to clear the background, so paintEvent has to cover the whole area, which its
    // first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&estado_, &CascaState::mostrar, this, qOverload<>(&QWidget::update));
}

QSize AbasInferiores::sizeHint() const {
    // Measured with the bold font of the current tab, so the height doesn't depend on which tab is
    // selected.
    return {int(paginas.size()) * 64, margem + icone + QFontMetrics(fonteRotulo(true)).height() + margem};
}

// Each edge is computed from the full width, so rounding leaves neither gaps nor overlaps. Five
// tabs over 322 pixels would start at 0, 64, 128, 193 and 257.
QRect AbasInferiores::areaDaAba(int i) const {
    const int n = int(paginas.size());
    const int x0 = width() * i / n;
    return QRect(x0, 0, width() * (i + 1) / n - x0, height());
}

// A point outside gives -1. Inside, the index is in proportion to x: 200 of 322 pixels with five
// tabs gives 1000 / 322, so tab 3.
int AbasInferiores::abaEm(QPoint ponto) const {
    if (!rect().contains(ponto)) return -1;
    return std::min(int(paginas.size()) - 1, ponto.x() * int(paginas.size()) / std::max(1, width()));
}

void AbasInferiores::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(tema::superficie));
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(paginas.size()); ++i) {
        const bool atual = i == estado_.tela();
        const QColor cor = QColor::fromRgba(atual ? tema::ciano : tema::textoRotulo);
        const QRect area = areaDaAba(i);
        p.save();
        // Centres the 20 pixel icon box in the tab. The restore after drawing undoes the shift, as
        // the label is placed in widget coordinates.
        p.translate(area.center().x() - icone / 2.0, margem);
        p.setPen(QPen(cor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        desenharIcone(p, i, cor);
        p.restore();
        p.setPen(cor);
        p.setFont(fonteRotulo(atual));
        tema::desenharTexto(p, QRect(area.x(), margem + icone, area.width(), height() - margem - icone - margem),
                            Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                            QString::fromLatin1(paginas[i].rotuloCurto));
    }
}

void AbasInferiores::mousePressEvent(QMouseEvent *evento) { pressionada_ = abaEm(evento->position().toPoint()); }

void AbasInferiores::mouseReleaseEvent(QMouseEvent *evento) {
    const int aba = abaEm(evento->position().toPoint());
    // A tap counts only when press and release fall on the same tab, so sliding off cancels it.
    // The test for 0 or more is needed because a press and a release both outside would match as
    // -1.
    if (aba >= 0 && aba == pressionada_) estado_.irPara(aba);
    // Forgotten after each release, so one without a new press changes nothing.
    pressionada_ = -1;
}

}  // namespace casca
