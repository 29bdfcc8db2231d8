#pragma once
// What the screens' own layouts share: they keep their items in order and
// measure and place them in one function, so the height asked for a width
// and the places given are worked out by the same steps.
#include <QLayout>
#include <QList>

#include "ui/base/lembradas.h"

namespace ui {

class Arranjo : public QLayout {
public:
    explicit Arranjo(QWidget *parent = nullptr) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~Arranjo() override {
        while (QLayoutItem *item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem *item) override {
        itens_.append(item);
        invalidate();
    }
    int count() const override { return int(itens_.size()); }
    QLayoutItem *itemAt(int i) const override { return itens_.value(i); }
    QLayoutItem *takeAt(int i) override {
        if (i < 0 || i >= itens_.size()) return nullptr;
        invalidate();
        return itens_.takeAt(i);
    }

    bool hasHeightForWidth() const override { return true; }
    // Asked for the same few widths many times per layout pass, and nested
    // layouts ask their items again each time: kept until an item changes.
    int heightForWidth(int largura) const override {
        return alturas_.obter(largura, [&] { return arranjar(QRect(0, 0, largura, 0), false); });
    }
    void invalidate() override {
        alturas_.esquecer();
        QLayout::invalidate();
    }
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
    mutable Lembradas<int, int> alturas_;
};

}  // namespace ui
