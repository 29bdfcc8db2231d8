#pragma once
// The key area: takes touches by their point ids and the mouse as one more
// pointer, and paints the keys with their lights. A light that moves
// repaints only its key and glow.
#include <QWidget>

class QTouchEvent;

namespace teclado_tela {

class TecladoTelaState;

class AreaTeclas final : public QWidget {
    Q_OBJECT
public:
    AreaTeclas(TecladoTelaState &estado, QWidget *parent = nullptr);

protected:
    bool event(QEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    void toque(QTouchEvent *evento);
    void luzesMudaram();

    TecladoTelaState &estado_;
};

}  // namespace teclado_tela
