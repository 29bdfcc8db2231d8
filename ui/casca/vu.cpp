/*
 * Turns the engine's two output peaks into counts of lit segments and paints them as two rows.
 * ler() samples the peaks and reports whether a count changed; pintar() draws from the stored
 * counts alone.
 */
#include "ui/casca/vu.h"

#include <QPainter>
#include <cmath>

#include "nucleo/motor/motor.h"
#include "ui/base/servicos.h"
#include "ui/casca/desenho.h"

namespace casca {

// The guard keeps zero and negative peaks out of log10; 0.000001 is itself -120 dB, so the scale
// has no jump there.
double nivelDb(double pico) { return pico > 0.000001 ? 20 * std::log10(pico) : -120; }

int segmentosAcesos(double pico) {
    const double db = nivelDb(pico);
    int n = 0;
    // Each comparison adds 0 or 1: a peak of 0.5 is about -6 dB, passes -42 to -9 and lights 5.
    for (const SegmentoVu &s : segmentosVu) n += db >= s.limiar;
    return n;
}

Vu::Vu(QWidget *parent) : PecaViva(parent) {
    setFixedSize(larguraLetra + int(segmentosVu.size()) * (entreSegmentos + segmentoL), 2 * segmentoA + entreLinhas);
    setAccessibleName(QStringLiteral("VU"));
    ler();
}

QRect Vu::areaDoSegmento(int linha, int i) const {
    return {larguraLetra + i * (entreSegmentos + segmentoL) + entreSegmentos, linha * (segmentoA + entreLinhas),
            segmentoL, segmentoA};
}

bool Vu::ler() {
    const nucleo::Medidores &m = ui::motor().medidores();
    const std::array<int, 2> acesos{segmentosAcesos(m.picoE), segmentosAcesos(m.picoD)};
    // Movement within one segment counts as no change. The initial -1 pair matches no real count,
    // so the first read differs.
    if (acesos == acesos_) return false;
    acesos_ = acesos;
    return true;
}

void Vu::pintar(QPainter &p) {
    const tema::Estilo letra = tema::rot();
    for (int linha = 0; linha < 2; ++linha) {
        casca::pintarTexto(p, QRectF(0, linha * (segmentoA + entreLinhas), larguraLetra, segmentoA),
                           linha == 0 ? QStringLiteral("L") : QStringLiteral("R"), letra,
                           Qt::AlignLeft | Qt::AlignVCenter);
        for (int i = 0; i < int(segmentosVu.size()); ++i)
            p.fillRect(areaDoSegmento(linha, i),
                       QColor::fromRgba(i < acesos_[linha] ? segmentosVu[i].cor : tema::contorno));
    }
}

}  // namespace casca
