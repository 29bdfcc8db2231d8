/*
 * Places two widgets in a row, or one above the other when the width is below the breakpoint. The
 * height asked of the parent layout and the geometry given to the parts come from the same split,
 * so heightForWidth and arranjar must change together.
 */
#include "ui/palco/linha_dupla.h"

#include <QEvent>
#include <algorithm>

#include "ui/palco/pecas.h"

namespace palco {

LinhaDupla::LinhaDupla(QWidget *primeira, QWidget *segunda, int peso1, int peso2, double quebra, QWidget *parent)
    : QWidget(parent), primeira_(primeira), segunda_(segunda), peso1_(peso1), peso2_(peso2), quebra_(quebra) {
    for (QWidget *w : {primeira_, segunda_}) {
        w->setParent(this);
        // The filter lets this row hear the parts' layout requests, as no QLayout manages them.
        w->installEventFilter(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// A part without height-for-width, or one that answers with a negative number, counts with its
// hinted height.
int LinhaDupla::alturaDe(const QWidget *w, int largura) {
    const int h = w->hasHeightForWidth() ? w->heightForWidth(largura) : -1;
    return h >= 0 ? h : w->sizeHint().height();
}

int LinhaDupla::heightForWidth(int largura) const {
    if (largura >= quebra_) {
        // Integer division rounds down and the second part takes the remainder: weights 1 and 2
        // over 100 pixels give 33 and 67.
        const int l1 = (largura - espacoLinhas) * peso1_ / (peso1_ + peso2_);
        return std::max(alturaDe(primeira_, l1), alturaDe(segunda_, largura - espacoLinhas - l1));
    }
    return alturaDe(primeira_, largura) + espacoLinhas + alturaDe(segunda_, largura);
}

QSize LinhaDupla::sizeHint() const {
    const QSize a = primeira_->sizeHint(), b = segunda_->sizeHint();
    const int largura = a.width() + espacoLinhas + b.width();
    return {largura, heightForWidth(largura)};
}

QSize LinhaDupla::minimumSizeHint() const {
    // The parts can stack, so the wider one sets the minimum width.
    return {std::max(primeira_->minimumSizeHint().width(), segunda_->minimumSizeHint().width()), 0};
}

void LinhaDupla::resizeEvent(QResizeEvent *) { arranjar(); }

void LinhaDupla::arranjar() {
    const int w = width();
    ladoALado_ = w >= quebra_;
    if (ladoALado_) {
        const int l1 = (w - espacoLinhas) * peso1_ / (peso1_ + peso2_);
        primeira_->setGeometry(0, 0, l1, height());
        segunda_->setGeometry(l1 + espacoLinhas, 0, w - espacoLinhas - l1, height());
    } else {
        const int h1 = alturaDe(primeira_, w);
        primeira_->setGeometry(0, 0, w, h1);
        // In a row too short for both, the second part loses height, down to zero but never
        // negative.
        segunda_->setGeometry(0, h1 + espacoLinhas, w, std::max(0, height() - h1 - espacoLinhas));
    }
}

bool LinhaDupla::eventFilter(QObject *objeto, QEvent *evento) {
    // A part that changed its size moves the row's height and its parts.
    if (evento->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // The row's own size may stay the same, and then no resizeEvent would place the parts
        // again.
        arranjar();
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace palco
