#pragma once
// A group shown scaled down, never up, to fit the room it is given. The
// content keeps its natural size on an offscreen stage; this widget paints it
// through a scale factor and divides that factor out of pointer positions, so
// every part of the content is hit where it is drawn. Touches reach the
// content as the mouse events Qt makes of them.
//
//   auto *tempo = new ui::Encolhivel(caixaTempo, Qt::AlignLeft | Qt::AlignVCenter);
#include <QPointer>
#include <QWidget>

namespace ui {

class Encolhivel final : public QWidget {
public:
    // Takes conteudo as its own, whatever parent it had.
    explicit Encolhivel(QWidget *conteudo, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter,
                        QWidget *parent = nullptr);

    QWidget *conteudo() const { return conteudo_; }
    // min(1, room / natural size) over both sides.
    double fator() const;
    // Where the content is drawn, in this widget's coordinates.
    QRectF areaDesenhada() const;

    QSize sizeHint() const override { return natural_; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;

protected:
    bool event(QEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    void medir();
    bool repassarMouse(QMouseEvent *e);
    bool repassarRoda(QWheelEvent *e);
    // A point of this widget on the stage.
    QPointF noPalco(QPointF p) const;
    QWidget *alvoEm(QPointF noPalco) const;

    QWidget *palco_;  // an offscreen window holding the content at its natural size
    QWidget *conteudo_;
    Qt::Alignment alinhamento_;
    QSize natural_;
    QPointer<QWidget> alvoMouse_;  // what took the press, until every button is up
};

// The on-screen window of w: for content of an Encolhivel, the window its
// group sits in, not the offscreen stage.
QWidget *janelaDe(const QWidget *w);

}  // namespace ui
