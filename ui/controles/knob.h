#pragma once
// The rotary knob of one parameter: drag up or down (Shift for fine),
// wheel, double tap for the default, long press or right click for MIDI
// learn. Its picture is redone only when what it shows changed.
#include <QPixmap>
#include <QWidget>

#include "ui/controles/arrasto.h"
#include "ui/controles/vinculo.h"

namespace tema {
class Halo;
}

namespace controles {

class Knob : public QWidget {
public:
    static constexpr int ladoMinimo = 40;       // the hit area of small knobs
    static constexpr int diametroComAnel = 44;  // from here on the knob has its ring
    static constexpr double pixelsPorVolta = 180, pixelsPorVoltaFina = 1200, pixelsRodaPorVolta = 1500;
    static constexpr int margemPintura = 6;  // the learn ring and the arc's glow reach past the square

    Knob(std::string chave, double diametro, QRgb cor, QWidget *parent = nullptr);

    const std::string &chave() const { return v_.chave; }
    QString textoValor() const { return v_.texto(); }
    double diametro() const { return diametro_; }
    // How many times the picture was redone.
    int pinturas() const { return pinturas_; }

    QSize sizeHint() const override;

    // Paints the knob at a position into p, in the widget's coordinates.
    static void pintar(QPainter &p, QPointF centro, double diametro, QRgb cor, double posicao, bool aprendendo,
                       bool ligado);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    struct Aparencia {
        double posicao;
        bool aprendendo, ligado;
        bool operator==(const Aparencia &) const = default;
    };
    Aparencia aparencia() const;
    const QPixmap &imagem();
    void mover(double delta);

    Vinculo v_;
    double diametro_;
    QRgb cor_;
    Arrasto arrasto_;
    std::optional<Aparencia> pintada_;
    QPixmap imagem_;
    int pinturas_ = 0;
    tema::Halo *halo_;
};

}  // namespace controles
