/*
 * Answers heights from two stores keyed by width: the layout in force, which arranjar renews
 * through dispor, and the last other width asked for, measured by medir. A layout trying out
 * widths therefore leaves the placed rows alone.
 */
#include "ui/base/lista_pintada.h"

#include <algorithm>

namespace ui {

ListaPintada::ListaPintada(QWidget *parent) : QWidget(parent) {
    QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

int ListaPintada::heightForWidth(int largura) const {
    largura = std::max(largura, larguraMinima);
    if (largura == largura_) return altura_;
    if (largura != consultada_.first) consultada_ = {largura, medir(largura)};
    return consultada_.second;
}

int ListaPintada::arranjar() const {
    const int largura = std::max(width(), larguraMinima);
    if (largura == largura_) return altura_;
    largura_ = largura;
    altura_ = dispor(largura);
    return altura_;
}

void ListaPintada::linhasMudaram() {
    // Widths are raised to larguraMinima before they are compared, so -1 matches none and both
    // stores are worked out again.
    largura_ = -1;
    consultada_ = {-1, 0};
    updateGeometry();
    update();
}

void ListaPintada::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    arranjar();
}

}  // namespace ui
