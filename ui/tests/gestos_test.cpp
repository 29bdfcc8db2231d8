// The gestures of one widget as a table of presses, moves, waits and
// releases, by mouse and by finger, on the fake clock.
#include "ui/base/gestos.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <vector>

#include "relogio_falso.h"
#include "ui/base/servicos.h"

namespace {

// Each case is a script of steps played on a fresh widget with its own ui::Gestos. Presses, moves
// and releases become mouse events sent through enviar, and waits only advance the fake clock, so
// no real time passes. The callbacks count taps, double taps, long presses and drag ends and add
// up the drag's horizontal movement, and the totals are compared with those written in the case.
// The clock and the touch device are shared by all the cases.
struct Passo {
    enum Tipo { apertar, mover, esperar, soltar } tipo;
    double x = 0;  // from the press point, rightwards
    int ms = 0;
};

struct Caso {
    const char *nome;
    bool dedo;
    std::vector<Passo> passos;
    int toques, duplos, segurados;
    double arrasto;  // the sum of the drag's movements
    int solturas;    // ends of a drag
};

void enviar(QWidget &w, QEvent::Type tipo, QPointF ponto, const QPointingDevice *dispositivo) {
    // Qt reports the buttons held after the event: none once the release is in, the left one
    // during a press or a move. A move is caused by no button, so its own button is NoButton.
    const Qt::MouseButtons apertados = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(tipo, ponto, ponto, w.mapToGlobal(ponto), tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  apertados, {}, dispositivo);
    QApplication::sendEvent(&w, &e);
}

TEST(Gestos, ToqueArrastoESegurarPorTabela) {
    apoio::RelogioFalso relogio(1'000'000);
    ui::Troca troca({.relogio = &relogio});
    static QPointingDevice *const dedo = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    const double mouse = ui::Gestos::distanciaArrastoMouse, toque = ui::Gestos::distanciaArrastoToque;
    const int segurar = ui::Gestos::tempoSegurarMs;
    using P = Passo;
    // The distances come from the constants of ui::Gestos, so the cases stay just below and
    // exactly at each limit if a constant changes. In the travel case the moves to 3, 5, 12 and 10
    // must sum to 10: the first drag step carries all the travel since the press, and the way back
    // counts as -2.
    const Caso casos[] = {
        {"a tap", false, {{P::apertar}, {P::soltar}}, 1, 0, 0, 0, 0},
        {"just short of the distance: a tap",
         false,
         {{P::apertar}, {P::mover, mouse - 1}, {P::soltar, mouse - 1}},
         1,
         0,
         0,
         0,
         0},
        {"the distance itself drags it all",
         false,
         {{P::apertar}, {P::mover, mouse}, {P::soltar, mouse}},
         0,
         0,
         0,
         mouse,
         1},
        {"the travel counts from the press",
         false,
         {{P::apertar}, {P::mover, 3}, {P::mover, 5}, {P::mover, 12}, {P::mover, 10}, {P::soltar, 10}},
         0,
         0,
         0,
         10,
         1},
        {"a long press", false, {{P::apertar}, {P::esperar, 0, segurar}, {P::soltar}}, 0, 0, 1, 0, 0},
        {"held, then moved: no drag",
         false,
         {{P::apertar}, {P::esperar, 0, segurar}, {P::mover, 30}, {P::soltar, 30}},
         0,
         0,
         1,
         0,
         0},
        {"a drag before the long press time keeps it from coming",
         false,
         {{P::apertar}, {P::mover, mouse}, {P::esperar, 0, 2 * segurar}, {P::soltar, mouse}},
         0,
         0,
         0,
         mouse,
         1},
        {"a double tap",
         false,
         {{P::apertar}, {P::soltar}, {P::esperar, 0, 100}, {P::apertar}, {P::soltar}},
         1,
         1,
         0,
         0,
         0},
        {"a finger jitters further",
         true,
         {{P::apertar}, {P::mover, toque - 1}, {P::soltar, toque - 1}},
         1,
         0,
         0,
         0,
         0},
        {"a finger drags at its distance",
         true,
         {{P::apertar}, {P::mover, toque}, {P::soltar, toque}},
         0,
         0,
         0,
         toque,
         1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget w;
        w.resize(200, 100);
        int toques = 0, duplos = 0, segurados = 0, solturas = 0;
        double arrasto = 0;
        auto *g = new ui::Gestos(&w);
        g->aoTocar = [&] { ++toques; };
        g->aoTocarDuasVezes = [&] { ++duplos; };
        g->aoSegurar = [&] { ++segurados; };
        // d is added up, so each call has to bring only the movement since the call before; a
        // total from the press would be counted several times over.
        g->aoArrastar = [&](QPointF d, Qt::KeyboardModifiers) { arrasto += d.x(); };
        g->aoSoltarArrasto = [&] { ++solturas; };
        const QPointF inicio(50, 50);
        const QPointingDevice *dispositivo = c.dedo ? dedo : QPointingDevice::primaryPointingDevice();
        for (const Passo &p : c.passos) {
            // The offset is from the press point and not from the previous step, so a release
            // after a move repeats that move's x to stay in place.
            const QPointF ponto = inicio + QPointF(p.x, 0);
            switch (p.tipo) {
            case P::apertar: enviar(w, QEvent::MouseButtonPress, ponto, dispositivo); break;
            case P::mover: enviar(w, QEvent::MouseMove, ponto, dispositivo); break;
            case P::esperar: relogio.avancar(p.ms); break;
            case P::soltar: enviar(w, QEvent::MouseButtonRelease, ponto, dispositivo); break;
            }
        }
        EXPECT_EQ(toques, c.toques);
        EXPECT_EQ(duplos, c.duplos);
        EXPECT_EQ(segurados, c.segurados);
        EXPECT_DOUBLE_EQ(arrasto, c.arrasto);
        EXPECT_EQ(solturas, c.solturas);
        EXPECT_FALSE(g->pressionado());
    }
}

}  // namespace
