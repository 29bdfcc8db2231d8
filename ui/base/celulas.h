#pragma once
// The equal-cell grid: as many columns of at least the minimum width as fit,
// rows balanced, every cell exactly as wide as the others.
#include "ui/base/arranjo.h"

namespace ui {

// The grid rule for width largura, n children, minimum cell width minimo and gap.
struct GradeCelulas {
    int colunas, linhas;
    double largura;  // of each cell
    bool operator==(const GradeCelulas &) const = default;
};
GradeCelulas gradeCelulas(double largura, int n, double minimo, double espaco);

class Celulas final : public ui::Arranjo {
public:
    Celulas(double minimo, double espaco, QWidget *parent = nullptr);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arranjar(const QRect &r, bool aplicar) const override;

    double minimo_, espaco_;
};

}  // namespace ui
