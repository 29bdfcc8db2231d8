/*
 * Turns touch points and the left mouse button into press, move and lift calls on the shared
 * TecladoTelaState, and paints what that state holds. The widget keeps no record of pointers or
 * lights itself. Input goes out to the state, whose signals come back and schedule the repaint:
 * the whole area for geometry or colours, a region for lights. Until the state has a geometry, a
 * plain fill is painted.
 */
#include "ui/teclado_tela/area_teclas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTouchEvent>

#include "ui/teclado_tela/teclado_tela_state.h"
#include "ui/tema/tema.h"

namespace teclado_tela {

namespace {

// Qt makes mouse events of touches the widget did not take: those fingers
// are already counted. A pen's mouse events are made too, and are its only
// way to play.
bool deUmToque(const QMouseEvent *e) {
    // A finger's synthesized event gives true and the mouse handlers drop it; a stylus's gives
    // false and plays as idMouse. With no device known it counts as a touch.
    if (e->source() == Qt::MouseEventNotSynthesized) return false;
    const QPointingDevice *d = e->pointingDevice();
    return !d || (d->type() != QInputDevice::DeviceType::Stylus && d->type() != QInputDevice::DeviceType::Airbrush);
}

}  // namespace

AreaTeclas::AreaTeclas(TecladoTelaState &estado, QWidget *parent) : QWidget(parent), estado_(estado) {
    // Without this Qt would deliver fingers only as synthesized mouse events, which deUmToque
    // rejects, so touch would play nothing.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);  // its own repaint layer: nothing under it repaints
    connect(&estado_, &TecladoTelaState::geometriaMudou, this, qOverload<>(&QWidget::update));
    connect(&estado_, &TecladoTelaState::coresMudaram, this, qOverload<>(&QWidget::update));
    connect(&estado_, &TecladoTelaState::luz, this, &AreaTeclas::luzesMudaram);
}

bool AreaTeclas::event(QEvent *evento) {
    switch (evento->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: toque(static_cast<QTouchEvent *>(evento)); return true;
    case QEvent::TouchCancel:
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
        // The fingers' or the mouse's releases will not come.
        estado_.soltarTudo();
        evento->accept();
        return true;
    default: return QWidget::event(evento);
    }
}

void AreaTeclas::toque(QTouchEvent *evento) {
    for (const QEventPoint &p : evento->points()) {
        switch (p.state()) {
        case QEventPoint::Pressed: estado_.pressionar(p.id(), p.position()); break;
        case QEventPoint::Updated: estado_.mover(p.id(), p.position()); break;
        case QEventPoint::Released: estado_.levantar(p.id()); break;
        default: break;
        }
    }
    // Accepting the TouchBegin keeps the touch's later updates and its end coming to this widget.
    evento->accept();
}

void AreaTeclas::mousePressEvent(QMouseEvent *evento) {
    if (deUmToque(evento) || evento->button() != Qt::LeftButton) return;
    estado_.pressionar(TecladoTelaState::idMouse, evento->position());
}

void AreaTeclas::mouseMoveEvent(QMouseEvent *evento) {
    if (deUmToque(evento)) return;
    estado_.mover(TecladoTelaState::idMouse, evento->position());
}

void AreaTeclas::mouseReleaseEvent(QMouseEvent *evento) {
    if (deUmToque(evento) || evento->button() != Qt::LeftButton) return;
    estado_.levantar(TecladoTelaState::idMouse);
}

void AreaTeclas::luzesMudaram() {
    const auto &g = estado_.geometria();
    if (!g) return;
    QRegion regiao;
    for (int n = 0; n < 128; ++n)
        if (estado_.mudadas()[n]) regiao += regiaoDaLuz(*g, n);
    update(regiao);
}

void AreaTeclas::paintEvent(QPaintEvent *evento) {
    QPainter p(this);
    const auto &g = estado_.geometria();
    if (!g) {
        // Being opaque, the widget must fill itself here too, or stale pixels could stay.
        p.fillRect(rect(), QColor::fromRgba(tema::poco));
        return;
    }
    pintarTeclas(p, {*g, estado_.luzes(), estado_.cores()}, evento->rect());
}

}  // namespace teclado_tela
