#pragma once
// A row that wraps onto further lines as needed: each item at its preferred
// width (never wider than the row), items of a line top-aligned. Its height
// follows the width, so a scroll area page grows to hold every line.
#include <QLayout>
#include <QList>

namespace ui {

class Fluxo final : public QLayout {
public:
    Fluxo(int espacoH, int espacoV, QWidget *parent = nullptr);
    // Lines gather at the end (the right) instead of the start.
    void alinharNoFim(bool fim) { fim_ = fim; }
    ~Fluxo() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(itens_.size()); }
    QLayoutItem *itemAt(int i) const override { return itens_.value(i); }
    QLayoutItem *takeAt(int i) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override { return arranjar(QRect(0, 0, largura, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &r) override;

private:
    int arranjar(const QRect &r, bool aplicar) const;

    QList<QLayoutItem *> itens_;
    int espacoH_, espacoV_;
    bool fim_ = false;
};

}  // namespace ui
