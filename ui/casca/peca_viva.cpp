/*
 * Ties a subclass's ler() and pintar() to one tick observer registered with the widget itself, and
 * counts each paint event before drawing.
 */
#include "ui/casca/peca_viva.h"

#include <QPainter>

#include "nucleo/motor/motor.h"
#include "ui/base/servicos.h"

namespace casca {

PecaViva::PecaViva(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::motor().ticks().observar(this, [this] { releer(); });
}

void PecaViva::releer() {
    if (ler()) update();
}

void PecaViva::paintEvent(QPaintEvent *) {
    ++pinturas_;
    QPainter p(this);
    pintar(p);
}

}  // namespace casca
