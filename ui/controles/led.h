#pragma once
// An indicator light: a disc of the colour, glowing, when on; grey when off
// whatever its colour.
#include <QWidget>

#include "ui/tema/tema.h"

namespace tema {
class Halo;
}

namespace controles {

class Led : public QWidget {
public:
    static constexpr double alfaBrilho = 0.8;

    Led(QRgb cor, bool ligado, double diametro = 8, QWidget *parent = nullptr);

    bool ligado() const { return ligado_; }
    void definir(QRgb cor, bool ligado);

    // Paints a light whose box is at origem.
    static void pintar(QPainter &p, QPointF origem, double diametro, QRgb cor, bool ligado);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QRgb cor_;
    bool ligado_;
    double diametro_;
    tema::Halo *halo_;
};

}  // namespace controles
