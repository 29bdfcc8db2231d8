#pragma once
// A small painted piece of a bar that shows a live engine reading. It reads
// its values at each engine poll tick and repaints only when what it shows
// changed; it keeps one size, so a tick never lays a bar out again. It has no
// timer of its own: before the engine's first start there are no ticks and it
// keeps its first values.
#include <QWidget>

namespace casca {

class PecaViva : public QWidget {
    Q_OBJECT

public:
    explicit PecaViva(QWidget *parent = nullptr);

    // How many times it was painted.
    int pinturas() const { return pinturas_; }

protected:
    // Reads the values; true when the picture changes.
    virtual bool ler() = 0;
    virtual void pintar(QPainter &p) = 0;
    void paintEvent(QPaintEvent *evento) final;
    // Reads now and repaints when needed (the tick does the same).
    void releer();

private:
    int pinturas_ = 0;
};

}  // namespace casca
