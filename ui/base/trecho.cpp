#include "ui/base/trecho.h"

#include <QVBoxLayout>

#include "ui/base/ligacao.h"

namespace ui {

Trecho::Trecho(std::function<QWidget *()> montar, std::initializer_list<const nucleo::Notificador *> fontes,
               QWidget *parent)
    : QWidget(parent), montar_(std::move(montar)), ligacao_(ligar(this, fontes, [this] { refazer(); })) {
    ligacao_->adiantar();  // a piece is small: its page need not wait for it
    auto *caixa = new QVBoxLayout(this);
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->setSpacing(0);
    refazer();
}

void Trecho::refazer() {
    // Runs from a queued call or a show, never inside a handler of the old piece.
    delete atual_;
    atual_ = montar_();
    layout()->addWidget(atual_);
}

}  // namespace ui
