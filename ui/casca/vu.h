#pragma once
// The stereo level meter of the footer: L and R, seven segments each, lit
// from the engine's output peaks at each poll tick.
#include <array>

#include "ui/casca/peca_viva.h"
#include "ui/tema/tema.h"

namespace casca {

struct SegmentoVu {
    double limiar;  // dBFS at which it lights
    QRgb cor;
};
inline constexpr std::array<SegmentoVu, 7> segmentosVu{{
    {-42, tema::ciano},
    {-30, tema::ciano},
    {-21, tema::ciano},
    {-14, tema::ciano},
    {-9, tema::ambar},
    {-5, tema::ambar},
    {-1.5, tema::vermelhoErro},
}};

// dBFS of a linear peak; -120 for silence.
double nivelDb(double pico);
// How many segments a peak lights.
int segmentosAcesos(double pico);

class Vu final : public PecaViva {
    Q_OBJECT

public:
    static constexpr int larguraLetra = 10, segmentoL = 6, segmentoA = 8, entreSegmentos = 2, entreLinhas = 2;

    explicit Vu(QWidget *parent = nullptr);
    int acesosE() const { return acesos_[0]; }
    int acesosD() const { return acesos_[1]; }
    // Segment i (0..6) of row 0 (L) or 1 (R).
    QRect areaDoSegmento(int linha, int i) const;

protected:
    bool ler() override;
    void pintar(QPainter &p) override;

private:
    std::array<int, 2> acesos_{-1, -1};
};

}  // namespace casca
