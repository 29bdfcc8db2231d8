/*
 * Works out an equal-column grid and places a layout's items in it. Measuring and placing both
 * take the column count and cell width from the same rule, then go row by row, each row as tall as
 * its tallest item.
 */
#include "ui/base/celulas.h"

#include <algorithm>
#include <cmath>

namespace ui {

GradeCelulas gradeCelulas(double largura, int n, double minimo, double espaco) {
    if (n < 1) return {1, 0, std::max(0.0, largura)};
    // For width 500, 4 items, minimum 150 and gap 10: 500 / 160 gives 3 columns, so 2 rows; 4
    // items over 2 rows need only 2 columns, each (500 - 10) / 2 = 245 wide.
    int colunas = std::clamp(int(std::floor(largura / (minimo + espaco))), 1, n);
    const int linhas = (n + colunas - 1) / colunas;
    colunas = (n + linhas - 1) / linhas;  // balances the rows
    return {colunas, linhas, std::max(0.0, (largura - (colunas - 1) * espaco) / colunas)};
}

Celulas::Celulas(double minimo, double espaco, QWidget *parent) : Arranjo(parent), minimo_(minimo), espaco_(espaco) {}

QSize Celulas::sizeHint() const {
    const int n = int(itens().size());
    const int largura = int(std::ceil(n * minimo_ + std::max(0, n - 1) * espaco_));
    return {largura, heightForWidth(largura)};
}

QSize Celulas::minimumSize() const { return {int(std::ceil(minimo_)), heightForWidth(int(std::ceil(minimo_)))}; }

int Celulas::arranjar(const QRect &r, bool aplicar) const {
    const QRect area = r.marginsRemoved(contentsMargins());
    const GradeCelulas g = gradeCelulas(area.width(), int(itens().size()), minimo_, espaco_);
    double y = area.y();
    for (int linha = 0; linha < g.linhas; ++linha) {
        int alturaLinha = 0;
        for (int coluna = 0; coluna < g.colunas; ++coluna) {
            const int i = linha * g.colunas + coluna;
            if (i >= itens().size()) break;
            QLayoutItem *item = itens()[i];
            // Both edges are rounded from the exact position, so rounding errors don't add up
            // across the row.
            const int x0 = area.x() + int(std::lround(coluna * (g.largura + espaco_)));
            const int x1 = area.x() + int(std::lround(coluna * (g.largura + espaco_) + g.largura));
            const int h = item->hasHeightForWidth() ? item->heightForWidth(x1 - x0) : item->sizeHint().height();
            if (aplicar) item->setGeometry(QRect(x0, int(std::lround(y)), x1 - x0, h));
            alturaLinha = std::max(alturaLinha, h);
        }
        // Rows stand 2 px further apart than columns, with no gap after the last.
        y += alturaLinha + (linha + 1 < g.linhas ? espaco_ + 2 : 0);
    }
    const QMargins m = contentsMargins();
    return int(std::ceil(y - area.y())) + m.top() + m.bottom();
}

}  // namespace ui
