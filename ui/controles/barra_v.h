#pragma once
// The vertical fader of one parameter: a press jumps to the pointer, a drag
// moves by the fader's height, double tap restores the default, long press
// arms MIDI learn (an amber border). Its level always shows at least 3 px.
#include <QWidget>

#include "ui/controles/arrasto.h"
#include "ui/controles/vinculo.h"

namespace tema {
class Halo;
}

namespace controles {

class BarraV : public QWidget {
public:
    static constexpr int larguraMinima = 26;  // the hit area of thin faders
    static constexpr double nivelMinimo = 3;
    static constexpr double posicaoApagada = 0.01;  // below it the level is grey and does not glow

    BarraV(std::string chave, QRgb cor, double largura, double altura, QWidget *parent = nullptr);

    const std::string &chave() const { return v_.chave; }
    QString textoValor() const { return v_.texto(); }
    // The fader body, standing at the bottom centre of the hit area.
    QRectF corpo() const;
    QRectF nivel() const;

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void pintarBrilho(QPainter &p) const;

    Vinculo v_;
    QRgb cor_;
    double largura_, altura_;
    Arrasto arrasto_;
    tema::Halo *halo_;
};

}  // namespace controles
