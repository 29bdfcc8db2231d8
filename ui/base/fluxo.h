#pragma once
// A row that wraps onto further lines as needed: each item at its preferred
// width (never wider than the row), items of a line top-aligned. Its height
// follows the width, so a scroll area page grows to hold every line.
#include "ui/base/arranjo.h"

namespace ui {

class Fluxo final : public Arranjo {
public:
    Fluxo(int espacoH, int espacoV, QWidget *parent = nullptr);
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arranjar(const QRect &r, bool aplicar) const override;

    int espacoH_, espacoV_;
};

}  // namespace ui
