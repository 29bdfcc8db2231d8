#pragma once
// Pointer gestures of one widget: tap, tap-down, double tap, long press,
// drags, secondary click and wheel, timed by the screens' clock
// (ui::relogio) so tests move time by hand. Only the handlers that are set
// take part: a widget without a double-tap handler turns two quick taps into
// two taps.
#include <QObject>
#include <QPointF>
#include <functional>
#include <memory>

#include "nucleo/base/relogio.h"

class QWidget;
class QMouseEvent;

namespace ui {

class Gestos final : public QObject {
public:
    static constexpr int tempoSegurarMs = 500;
    static constexpr int tempoDuploMs = 300;
    static constexpr double distanciaArrastoToque = 18;  // a finger jitters more than a mouse
    static constexpr double distanciaArrastoMouse = 8;
    static constexpr double distanciaDuplo = 100;  // how far apart the taps of a double tap may land
    static constexpr double pixelsPorPassoRoda = 50;

    // Installs itself on alvo and lives as its child.
    explicit Gestos(QWidget *alvo);

    std::function<void(QPointF)> aoPressionar;  // every primary press, where it landed
    std::function<void()> aoTocar;
    std::function<void()> aoTocarDuasVezes;
    std::function<void()> aoSegurar;  // a press held still; its release is no tap
    std::function<void()> aoClicarSecundario;
    // A drag begins once the pointer has moved the drag distance; its
    // movements count from the press, so nothing of the travel is lost.
    std::function<void(QPointF delta, Qt::KeyboardModifiers)> aoArrastar;
    std::function<void()> aoSoltarArrasto;
    // Vertical scroll in logical pixels, downwards positive.
    std::function<void(double dy)> aoRolar;

    bool pressionado() const { return pressionado_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void pressionar(QMouseEvent *e);
    void mover(QMouseEvent *e);
    void soltar(QMouseEvent *e);
    void segurou();

    QWidget *alvo_;
    bool pressionado_ = false;
    bool arrastando_ = false;
    bool segurado_ = false;
    double distancia_ = distanciaArrastoMouse;
    QPointF inicio_, ultimo_;
    std::unique_ptr<nucleo::Temporizador> timerSegurar_;
    // The last tap, for a double tap: when (stopwatch µs) and where.
    std::int64_t ultimoToqueUs_ = -1;
    QPointF ultimoToque_;
};

}  // namespace ui
