#pragma once
// The plain holder the screens nest their rows and columns in: a widget laid
// out by a box with no margin of its own.
#include <QBoxLayout>

namespace ui {

// Lays dono out by a new box of the kind (QHBoxLayout, QVBoxLayout): no
// margin, espaco between its items.
template <class Caixa>
Caixa *caixa(QWidget *dono, int espaco) {
    auto *l = new Caixa(dono);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(espaco);
    return l;
}

}  // namespace ui
