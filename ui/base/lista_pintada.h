#pragma once
// A widget that paints a column of rows itself and whose height follows its
// width: laid out once per width, and kept until the width or the rows
// change. Layouts ask for several widths in turn; those are answered without
// moving the rows laid out, the last one remembered.
#include <QWidget>
#include <utility>

namespace ui {

class ListaPintada : public QWidget {
public:
    static constexpr int larguraMinima = 200;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    // The height comes from heightForWidth; this lays nothing out for a width the list does not have.
    QSize sizeHint() const override { return {larguraMinima * 2, largura_ > 0 ? altura_ : 0}; }
    QSize minimumSizeHint() const override { return {larguraMinima, 0}; }

protected:
    explicit ListaPintada(QWidget *parent = nullptr);

    // The rows' height at a width, placing nothing.
    virtual int medir(int largura) const = 0;
    // Lays every row out for a width; returns the height.
    virtual int dispor(int largura) const = 0;

    // Lays the rows out for the widget's width, unless they are already;
    // returns the height.
    int arranjar() const;
    // The width the rows are laid out for.
    int larguraArranjada() const { return largura_; }
    // The rows changed: laid out again when next needed.
    void linhasMudaram();

    void resizeEvent(QResizeEvent *evento) override;

private:
    mutable int largura_ = -1;
    mutable int altura_ = 0;
    mutable std::pair<int, int> consultada_{-1, 0};  // the last width asked for, with its height
};

}  // namespace ui
