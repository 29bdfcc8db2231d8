/*
 * Builds a scrolling page once and rebuilds only its card area when the width asks for another
 * arrangement. The constructor stacks the summary, notes, card area and rack in one column, hands
 * it to rolarPagina, then lets refazerCartoes fill the card area. resizeEvent compares layouts,
 * not widths, and calls refazerCartoes again on a change, so pointers got from cartao() die there
 * while the other widgets stay.
 */
#include "ui/palco/palco.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/base/rolagem.h"
#include "ui/palco/cartao.h"
#include "ui/palco/cartoes.h"
#include "ui/palco/rack.h"
#include "ui/palco/resumo.h"
#include "ui/tema/tema.h"

namespace palco {
namespace {

constexpr int espaco = 12;

}  // namespace

Palco::Palco(QWidget *parent)
    : QWidget(parent), resumo_(new Resumo), notas_(new NotasPalco), areaCartoes_(new QWidget) {
    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("conteudoPalco"));
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, espaco);
    coluna->setSpacing(0);
    coluna->addWidget(resumo_);
    coluna->addWidget(notas_);
    coluna->addWidget(areaCartoes_);
    auto *lugarRack = new QVBoxLayout;
    lugarRack->setContentsMargins(espaco, 0, espaco, 0);
    lugarRack->addWidget(new RackFx);
    coluna->addLayout(lugarRack);
    coluna->addStretch(1);

    rolagem_ = ui::rolarPagina(this, conteudo);
    refazerCartoes();
}

void Palco::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    if (layoutPalco(evento->size().width()) != arranjo_) refazerCartoes();
}

void Palco::refazerCartoes() {
    arranjo_ = layoutPalco(width());
    for (Cartao *c : cartoes_) delete c;
    // Deleting a layout does not delete its widgets, hence the loop above; the old one must go
    // because a widget that has a layout refuses a second.
    delete areaCartoes_->layout();
    const auto &n = arranjo_.numeros;
    cartoes_ = {cartaoPiano(n[0]), cartaoOrgao(n[1]), cartaoSynth(n[2]), cartaoSample(n[3])};
    const auto colunaDe = [this](std::initializer_list<int> motores) {
        auto *c = new QVBoxLayout;
        c->setSpacing(espaco);
        for (int m : motores) c->addWidget(cartoes_[std::size_t(m)]);
        c->addStretch(1);
        return c;
    };
    auto *l = new QHBoxLayout(areaCartoes_);
    l->setContentsMargins(espaco, 10, espaco, espaco);
    l->setSpacing(espaco);
    if (arranjo_.duasColunas) {
        l->addLayout(colunaDe({0, 2}), 1);
        l->addLayout(colunaDe({1, 3}), 1);
    } else {
        // Follows the card numbers: {1, 4, 2, 3} makes piano 1, synth 2, sample 3 and organ 4, so
        // this order and layoutPalco change together.
        l->addLayout(colunaDe({0, 2, 3, 1}), 1);
    }
}

}  // namespace palco
