/*
 * Paints a disc that glows when lit. The widget can draw only inside its own square, so a halo
 * paints the glow around it from the same fields.
 */
#include "ui/controles/led.h"

#include <QPainter>
#include <cmath>

#include "ui/tema/brilho.h"

namespace controles {

Led::Led(QRgb cor, bool ligado, double diametro, QWidget *parent)
    : QWidget(parent), cor_(cor), ligado_(ligado), diametro_(diametro) {
    const int lado = int(std::ceil(diametro_));
    setFixedSize(lado, lado);
    // The function reads the fields when it paints, so definir() has only to change them and then
    // refresh both the widget and the halo.
    halo_ = new tema::Halo(this, tema::margemDesfoque(tema::brilho(cor_).front().sigma()), [this](QPainter &p) {
        if (ligado_)
            tema::pintarSombras(p, {0, 0}, {.tipo = tema::Forma::Tipo::elipse, .tamanho = {diametro_, diametro_}},
                                tema::brilho(cor_, alfaBrilho));
    });
}

void Led::definir(QRgb cor, bool ligado) {
    if (cor == cor_ && ligado == ligado_) return;
    cor_ = cor;
    ligado_ = ligado;
    update();
    halo_->atualizar();
}

// The glow goes first, so the disc covers its middle; when off, cor isn't used.
void Led::pintar(QPainter &p, QPointF origem, double diametro, QRgb cor, bool ligado) {
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Forma disco{.tipo = tema::Forma::Tipo::elipse, .tamanho = {diametro, diametro}};
    if (ligado) tema::pintarSombras(p, origem, disco, tema::brilho(cor, alfaBrilho));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ligado ? cor : tema::contorno));
    p.drawEllipse(QRectF(origem, disco.tamanho));
}

void Led::paintEvent(QPaintEvent *) {
    QPainter p(this);
    pintar(p, {0, 0}, diametro_, cor_, ligado_);
}

}  // namespace controles
