/*
 * Turns the mouse and wheel events of alvo_, seen through an event filter, into calls of the
 * handlers that are set. pressionar starts a gesture, and what comes first settles it: enough
 * travel makes it a drag, the timer a long press, an earlier release a tap. arrastando_ and
 * segurado_ exclude each other, and the next press clears both.
 */
#include "ui/base/gestos.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include "ui/base/servicos.h"

namespace ui {

Gestos::Gestos(QWidget *alvo) : QObject(alvo), alvo_(alvo) { alvo_->installEventFilter(this); }

bool Gestos::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto != alvo_) return false;
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(evento);
        if (e->button() == Qt::RightButton) {
            // Two quick right clicks arrive as a press and a double click; only the press calls
            // the handler.
            if (aoClicarSecundario && evento->type() == QEvent::MouseButtonPress) aoClicarSecundario();
            return bool(aoClicarSecundario);
        }
        // Qt sends the second press of a quick pair as a double click.
        if (e->button() == Qt::LeftButton && !pressionado_) pressionar(e);
        return true;
    }
    case QEvent::MouseMove:
        if (pressionado_) mover(static_cast<QMouseEvent *>(evento));
        // Moves without a press go on to the widget, so its own hover handling still works.
        return pressionado_;
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(evento);
        if (e->button() == Qt::LeftButton && pressionado_) soltar(e);
        return true;
    }
    case QEvent::Wheel: {
        if (!aoRolar) return false;
        auto *e = static_cast<QWheelEvent *>(evento);
        // Pixel deltas are used as they come; otherwise a wheel notch is 120 units, so one notch
        // up gives 50 and reaches aoRolar as -50.
        const double dy =
            !e->pixelDelta().isNull() ? e->pixelDelta().y() : e->angleDelta().y() / 120.0 * pixelsPorPassoRoda;
        aoRolar(-dy);  // Qt counts a scroll up as positive
        return true;
    }
    default: return false;
    }
}

void Gestos::pressionar(QMouseEvent *e) {
    pressionado_ = true;
    arrastando_ = false;
    segurado_ = false;
    inicio_ = ultimo_ = e->position();
    distancia_ = e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen
                     ? distanciaArrastoToque
                     : distanciaArrastoMouse;
    // Without a long-press handler there is no timer, and a press held for long still ends as a
    // tap.
    if (aoSegurar) timerSegurar_ = relogio().depois(tempoSegurarMs, [this] { segurou(); });
    if (aoPressionar) aoPressionar(inicio_);
}

void Gestos::segurou() {
    timerSegurar_.reset();
    if (!pressionado_ || arrastando_) return;
    // Set before the handler runs; from here on mover reports no drag and soltar no tap.
    segurado_ = true;
    aoSegurar();
}

void Gestos::mover(QMouseEvent *e) {
    if (segurado_) return;
    if (!arrastando_) {
        // Reaching the distance starts the drag, so a drag of just that much still moves something.
        if (QLineF(inicio_, e->position()).length() < distancia_) return;
        arrastando_ = true;
        timerSegurar_.reset();  // a long press must stay put
        ultimo_ = inicio_;
    }
    // With a distance of 8, a press at x 10 moved to 14 reports nothing; at 19 the first delta is
    // 9, and at 21 the next is 2.
    const QPointF delta = e->position() - ultimo_;
    ultimo_ = e->position();
    if (aoArrastar) aoArrastar(delta, e->modifiers());
}

void Gestos::soltar(QMouseEvent *e) {
    pressionado_ = false;
    timerSegurar_.reset();
    if (arrastando_) {
        arrastando_ = false;
        if (aoSoltarArrasto) aoSoltarArrasto();
        return;
    }
    // A release outside the widget calls the tap off.
    if (segurado_ || !alvo_->rect().contains(e->position().toPoint())) return;
    const std::int64_t agora = relogio().cronometroUs();
    // Timed from release to release: 250 ms apart is 250000 µs, within the 300000 allowed. The
    // first tap has already called aoTocar by then.
    const bool duplo = aoTocarDuasVezes && ultimoToqueUs_ >= 0 && agora - ultimoToqueUs_ <= tempoDuploMs * 1000 &&
                       QLineF(ultimoToque_, e->position()).length() <= distanciaDuplo;
    if (duplo) {
        // Forgets the pair, so a third quick tap counts as a first one.
        ultimoToqueUs_ = -1;
        aoTocarDuasVezes();
        return;
    }
    ultimoToqueUs_ = agora;
    ultimoToque_ = e->position();
    if (aoTocar) aoTocar();
}

}  // namespace ui
