/*
 * Paints two kinds of rounded box around an optional child: a flat panel and a display face with a
 * border and an inner shadow. The child sits in a layout and is drawn by Qt over the box.
 */
#include "ui/controles/painel.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/tema/brilho.h"

namespace controles {

namespace {

constexpr double raio = 4;

// A null child is accepted and leaves an empty box with its margins.
void envolver(QWidget *caixa, QWidget *filho, QMargins margem) {
    auto *layout = new QVBoxLayout(caixa);
    layout->setContentsMargins(margem);
    layout->setSpacing(0);
    if (filho) layout->addWidget(filho);
}

}  // namespace

Painel::Painel(QWidget *filho, QMargins margem, QRgb fundo, QWidget *parent) : QWidget(parent), fundo_(fundo) {
    envolver(this, filho, margem);
}

void Painel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(fundo_));
    p.drawRoundedRect(QRectF(rect()), raio, raio);
}

Oled::Oled(QWidget *filho, QMargins margem, QWidget *parent) : QWidget(parent) { envolver(this, filho, margem); }

void Oled::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px border lies wholly inside the widget instead of being cut at its
    // edge.
    const QRectF caixa = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath face;
    face.addRoundedRect(caixa, raio, raio);
    p.setPen(QPen(QColor::fromRgba(tema::bordaVisor), 1));
    p.setBrush(QColor::fromRgba(tema::visor));
    p.drawPath(face);
    // The inner shadow: what lies around the face, 2 px lower and 1 px in, blurred, seen through it.
    p.setClipPath(face);
    // The clip must already be set, or the frame's shadow would also darken the corners outside
    // the face.
    const tema::Sombra sombra{QColor::fromRgba(0xD9000000), 4, {0, 2}, -1};
    tema::pintarSombras(p, QPointF(0, 0), {.tipo = tema::Forma::Tipo::moldura, .tamanho = QSizeF(size()), .raio = raio},
                        {sombra});
}

}  // namespace controles
