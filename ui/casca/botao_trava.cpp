/*
 * Turns a tap and a long press into changes of one shared flag, telaTravada, and draws the button
 * from it. The gestures write the flag and show a notice; the binding made in the constructor
 * calls refazer, which renews the texts and repaints. The button keeps no copy of the flag, so a
 * change made elsewhere shows here too.
 */
#include "ui/casca/botao_trava.h"

#include <QPainter>
#include <QPainterPath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/casca/desenho.h"
#include "ui/controles/aviso.h"
#include "ui/tema/brilho.h"

namespace casca {

namespace {

using ui::tq;

// A padlock in a 16 x 16 box: the shackle closed into the body or swung open.
void pintarCadeado(QPainter &p, QPointF origem, QRgb cor, bool fechado) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(origem);
    const QColor c = QColor::fromRgba(cor);
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath arco;
    arco.moveTo(4.5, 7);
    arco.lineTo(4.5, 5);
    // Qt counts angles counter-clockwise, so a sweep of -180 from the left end passes over the
    // top: from (4.5, 5) to (11.5, 5).
    arco.arcTo(QRectF(4.5, 1.5, 7, 7), 180, -180);
    if (fechado)
        arco.lineTo(11.5, 7);
    else
        arco.lineTo(11.5, 4.5);
    // Open, the shackle moves right and up: its left leg now ends at (8, 6), above the body's top
    // edge at 7, and its right leg at x = 15 still fits the box.
    p.drawPath(fechado ? arco : arco.translated(3.5, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3, 7, 10, 8), 1.5, 1.5);
    p.restore();
}

}  // namespace

BotaoTrava::BotaoTrava(QWidget *parent)
    : QWidget(parent), halo_(new tema::Halo(this, casca::margemBrilho(), [this](QPainter &p) { pintarCaixa(p); })) {
    ui::comoBotao(this);
    setFixedSize(34, 30);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] { tocar(); };
    g->aoSegurar = [this] { segurar(); };
    ui::ligar(this, {&ui::estado().telaTravada}, [this] { refazer(); });
    refazer();
}

void BotaoTrava::refazer() {
    const bool travada = ui::estado().telaTravada;
    setToolTip(tq(travada ? "Tela travada — SEGURE para destravar" : "Travar a tela (palco)"));
    setAccessibleName(tq(travada ? "Tela travada. Segure para destravar" : "Travar a tela"));
    ui::avisarMudancaDeEstado(this);
    update();
    // The glow also depends on the flag, and the halo is refreshed apart from the button itself.
    halo_->atualizar();
}

void BotaoTrava::tocar() {
    nucleo::Observavel<bool> &travada = ui::estado().telaTravada;
    // A tap while locked only explains the long press, so a stray touch cannot unlock.
    if (travada) {
        controles::aviso(this, tq("Segure o cadeado para destravar."));
        return;
    }
    travada = true;
    controles::aviso(
        this, tq("Tela travada: knobs e botões não respondem ao toque. Setups, < >, PANIC e o teclado MIDI seguem "
                 "valendo. Segure o cadeado para destravar."));
}

void BotaoTrava::segurar() {
    nucleo::Observavel<bool> &travada = ui::estado().telaTravada;
    if (!travada) return;
    travada = false;  // no haptic pulse on this platform
    controles::aviso(this, tq("Tela destravada."));
}

void BotaoTrava::pintarCaixa(QPainter &p) const {
    if (ui::estado().telaTravada)
        casca::pintarCaixa(p, rect(),
                           {.fundo = tema::ambar, .borda = tema::ambar, .brilho = tema::ambar, .alfaBrilho = 0.4});
    else
        casca::pintarCaixa(p, rect(), {.fundo = tema::superficie, .borda = tema::contorno});
}

void BotaoTrava::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool travada = ui::estado().telaTravada;
    pintarCaixa(p);
    // Centres the 16-wide padlock: in the 34 x 30 button its origin is (9, 7).
    pintarCadeado(p, QPointF((width() - 16) / 2.0, (height() - 16) / 2.0),
                  travada ? tema::textoAmbar : tema::textoSecundario, travada);
}

}  // namespace casca
