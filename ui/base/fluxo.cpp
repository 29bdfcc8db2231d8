/*
 * Places items left to right and starts a new line when the next one does not fit. One routine,
 * arranjar, serves both for placing and for measuring, so the height reported and the lines drawn
 * agree.
 */
#include "ui/base/fluxo.h"

#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace ui {

Fluxo::Fluxo(int espacoH, int espacoV, QWidget *parent) : Arranjo(parent), espacoH_(espacoH), espacoV_(espacoV) {}

QSize Fluxo::sizeHint() const {
    int largura = 0;
    // Each item brings a gap and the last gap is taken off below: widths 50 and 30 with a gap of 8
    // make 96 - 8 = 88. With no items the max keeps the width at 0.
    for (QLayoutItem *item : itens())
        if (!item->isEmpty()) largura += item->sizeHint().width() + espacoH_;
    const QMargins m = contentsMargins();
    return {std::max(0, largura - espacoH_) + m.left() + m.right(), heightForWidth(largura)};
}

QSize Fluxo::minimumSize() const {
    QSize s;
    for (QLayoutItem *item : itens()) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// With aplicar false no item moves and only the height, margins included, is returned.
int Fluxo::arranjar(const QRect &r, bool aplicar) const {
    const QRect area = r.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), alturaLinha = 0;
    std::vector<std::pair<QLayoutItem *, QRect>> linha;
    const auto fecharLinha = [&] {
        if (aplicar)
            for (auto &[item, g] : linha) item->setGeometry(g);
        linha.clear();
    };
    for (QLayoutItem *item : itens()) {
        if (item->isEmpty()) continue;
        QSize s = item->sizeHint();
        s.setWidth(std::min(s.width(), area.width()));
        if (item->hasHeightForWidth()) s.setHeight(item->heightForWidth(s.width()));
        // The first item of a line is never wrapped, which would leave an empty line above it.
        // QRect's right() is x + width - 1, hence the + 1: in a width of 100, an item of 45 at x
        // 55 still fits.
        if (x > area.x() && x + s.width() > area.right() + 1) {
            fecharLinha();
            x = area.x();
            y += alturaLinha + espacoV_;
            alturaLinha = 0;
        }
        linha.emplace_back(item, QRect(QPoint(x, y), s));
        x += s.width() + espacoH_;
        alturaLinha = std::max(alturaLinha, s.height());
    }
    fecharLinha();
    const QMargins m = contentsMargins();
    return y + alturaLinha - area.y() + m.top() + m.bottom();
}

}  // namespace ui
