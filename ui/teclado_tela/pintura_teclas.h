#pragma once
// Painting of the on-screen keyboard: the key area with its lights and glows,
// and the mini-map of all 88 keys. Free functions of what they show, so the
// widgets and the benchmarks paint alike.
#include <QRectF>
#include <QRegion>
#include <QRgb>
#include <QSizeF>
#include <array>

#include "ui/teclado_tela/geometria_teclado.h"
#include "ui/teclado_tela/luzes.h"

class QPainter;
class QStaticText;

namespace teclado_tela {

using CoresNotas = std::array<QRgb, 128>;  // each note's zone colour

struct CenaTeclas {
    const GeometriaTeclado &geometria;
    const Luzes &luzes;
    const CoresNotas &cores;
};

// Paints the part of the key area that lies in area.
void pintarTeclas(QPainter &p, const CenaTeclas &cena, const QRectF &area);
// What a change of a note's light repaints: its key, and its glow and ring above the keys.
QRegion regiaoDaLuz(const GeometriaTeclado &g, int nota);

// The mini-map: every key, the held ones in their zone colours, and the
// window of the visible keys.
void pintarMapa(QPainter &p, QSizeF tamanho, double inicio, double visiveis, const Presas &presas,
                const CoresNotas &cores);

// The laid-out octave label ("C1" to "C8"), made once a run.
const QStaticText &rotuloOitava(int nota);

}  // namespace teclado_tela
