/*
 * Shows either a bar above a key area or, while hidden, a single collapsed button, and fixes its
 * own height to match. A saved setting, a signal from the state, a show, or a resize of the widget
 * or its window leads to the same layout method. That method hands the current sizes to the state,
 * reads the resulting height back and places the pieces by hand.
 */
#include "ui/teclado_tela/teclado_tela.h"

#include <QEvent>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/teclado_tela/area_teclas.h"
#include "ui/teclado_tela/barra_teclado.h"
#include "ui/teclado_tela/recolhido.h"

namespace teclado_tela {

// estado_ is declared ahead of the piece pointers, so it is already built when they receive it.
TecladoTela::TecladoTela(QWidget *parent)
    : QWidget(parent),
      barra_(new BarraTeclado(estado_, this)),
      area_(new AreaTeclas(estado_, this)),
      recolhido_(new Recolhido([this] { estado_.mostrar(true); }, this)) {
    setAccessibleName(QString::fromStdString(nucleo::idioma::t("Teclado de piano na tela")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&estado_, &TecladoTelaState::refazer, this, &TecladoTela::refazer);
    // Every saved setting, this keyboard's own included, is read again.
    ui::ligar(this, {&ui::estado().contadorCfg}, [this] { refazer(); });
    refazer();
}

TecladoTela::~TecladoTela() {
    // The pieces go first: the notes are released while nothing paints them.
    delete barra_;
    // Left to QWidget, the children would be deleted only after the member estado_ is gone.
    delete area_;
    delete recolhido_;
}

void TecladoTela::refazer() {
    const bool visivel = estado_.visivel();
    barra_->setVisible(visivel);
    area_->setVisible(visivel);
    recolhido_->setVisible(!visivel);
    if (!visivel) {
        setFixedHeight(alturaRecolhido);
        recolhido_->setGeometry(rect());
        return;
    }
    // Laid out only once shown: a widget not yet placed has a made-up size.
    estado_.dispor(window()->size(), isVisible() ? width() : 0);
    const int altura = int(std::lround(estado_.altura()));
    // A changed height can bring a resizeEvent and a nested call; an unchanged one sends none,
    // which ends the recursion.
    setFixedHeight(alturaBarra + altura);
    barra_->setGeometry(0, 0, width(), alturaBarra);
    area_->setGeometry(0, alturaBarra, width(), altura);
}

void TecladoTela::seguirJanela() {
    // When this widget is itself the window, its own resizeEvent is enough and no filter is
    // needed.
    QWidget *janela = window() == this ? nullptr : window();
    if (janela == janela_) return;
    if (janela_) janela_->removeEventFilter(this);
    janela_ = janela;
    if (janela_) janela_->installEventFilter(this);
}

bool TecladoTela::eventFilter(QObject *objeto, QEvent *evento) {
    if (objeto == janela_ && evento->type() == QEvent::Resize) refazer();
    // The window must still handle its own resize.
    return false;
}

void TecladoTela::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    refazer();
}

void TecladoTela::showEvent(QShowEvent *evento) {
    QWidget::showEvent(evento);
    seguirJanela();
    refazer();
}

void TecladoTela::hideEvent(QHideEvent *evento) {
    QWidget::hideEvent(evento);
    estado_.soltarTudo();
}

}  // namespace teclado_tela
