#pragma once
// What the screens' own layouts share: they keep their items in order and
// measure and place them in one function, so the height asked for a width
// and the places given are worked out by the same steps.
#include <QLayout>
#include <QList>

namespace ui {

class Arranjo : public QLayout {
public:
    explicit Arranjo(QWidget *parent = nullptr) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~Arranjo() override {
        while (QLayoutItem *item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem *item) override { itens_.append(item); }
    int count() const override { return int(itens_.size()); }
    QLayoutItem *itemAt(int i) const override { return itens_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < itens_.size() ? itens_.takeAt(i) : nullptr; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override { return arranjar(QRect(0, 0, largura, 0), false); }
    void setGeometry(const QRect &r) override {
        QLayout::setGeometry(r);
        arranjar(r, true);
    }

protected:
    // The height the items take in r; they are also placed there when aplicar.
    virtual int arranjar(const QRect &r, bool aplicar) const = 0;
    const QList<QLayoutItem *> &itens() const { return itens_; }

private:
    QList<QLayoutItem *> itens_;
};

}  // namespace ui
