/*
 * Shows whether an engine's on parameter is set, as an LED beside a word, and flips it on a tap.
 * The tap only changes the shared state; the display follows through a subscription to the same
 * key, so the widget keeps no on/off copy of its own.
 */
#include "ui/palco/chave_motor.h"

#include <QHBoxLayout>
#include <QPainter>

#include "nucleo/estado/estado.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/controles/led.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/pecas.h"
#include "ui/tema/tema.h"

namespace palco {

// led_ is built from cor_, so cor_ must stay declared before it in the class. A motor of "piano"
// gives the key "piano.on".
ChaveMotor::ChaveMotor(const std::string &motor, bool destaque, QWidget *parent)
    : QWidget(parent),
      chave_(motor + ".on"),
      cor_(destaque ? tema::ciano : tema::motores[std::size_t(indiceMotor(motor))].cor),
      led_(new controles::Led(cor_, false)),
      texto_(new controles::TextoLinha({}, tema::mono(9.5, {.peso = 700}))) {
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(7, 4, 7, 4);
    l->setSpacing(6);
    l->addWidget(led_);
    l->addWidget(texto_);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] { ui::estado().alternar(chave_); };
    nucleo::Estado &e = ui::estado();
    const auto refazer = [this, &e] {
        const bool on = e.on(chave_);
        led_->definir(cor_, on);
        texto_->definirTexto(on ? QStringLiteral("ACTIVE") : QStringLiteral("MUTED"));
        texto_->definirEstilo(tema::mono(9.5, {.cor = on ? tema::texto : mutado, .peso = 700}));
    };
    // The LED starts off and the text blank, so the current state is drawn in before any change
    // arrives.
    refazer();
    ui::ligar(this, {&e.n(chave_)}, refazer);
}

void ChaveMotor::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
}

}  // namespace palco
