#pragma once
// The equal-cell grid: as many columns of at least the minimum width as fit,
// rows balanced, every cell exactly as wide as the others.
#include <QLayout>
#include <QList>

// The grid rule for width largura, n children, minimum cell width minimo and gap.
struct GradeCelulas {
    int colunas, linhas;
    double largura;  // of each cell
    bool operator==(const GradeCelulas &) const = default;
};
GradeCelulas gradeCelulas(double largura, int n, double minimo, double espaco);

class Celulas final : public QLayout {
public:
    Celulas(double minimo, double espaco, QWidget *parent = nullptr);
    ~Celulas() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(itens_.size()); }
    QLayoutItem *itemAt(int i) const override { return itens_.value(i); }
    QLayoutItem *takeAt(int i) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override { return arranjar(QRect(0, 0, largura, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &r) override;

private:
    int arranjar(const QRect &r, bool aplicar) const;

    QList<QLayoutItem *> itens_;
    double minimo_, espaco_;
};
