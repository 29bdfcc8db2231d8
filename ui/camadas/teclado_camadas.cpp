/*
 * Draws the keyboard monitor in two layers: a cached picture of the keys at rest and, over it, the
 * columns of the held keys. PintorTeclado holds the geometry and does the drawing from a copy of
 * the state, and TecladoCamadas decides when the picture must be made again. On each paint,
 * colunasPresas says which pixels differ from the picture, and the two layers are clipped so that
 * they never share one.
 */
#include "ui/camadas/teclado_camadas.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "nucleo/estado/estado.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/tema/tema.h"

namespace camadas {
namespace {

constexpr QRgb teclaBranca = 0xFFD9D9DC;
constexpr QRgb teclaPreta = 0xFF151518;
constexpr double opacidadeFaixa = 0.7;

QColor corDaZona(int zona) {
    QColor c = QColor::fromRgba(zona == 0 ? tema::ciano : zona == 1 ? tema::textoSecundario : tema::ambar);
    c.setAlphaF(opacidadeFaixa);
    return c;
}

// A key with its bottom corners rounded by raio.
QPainterPath tecla(QRectF r, double raio) {
    QPainterPath p;
    p.moveTo(r.topLeft());
    p.lineTo(r.topRight());
    p.lineTo(r.right(), r.bottom() - raio);
    p.quadTo(r.bottomRight(), {r.right() - raio, r.bottom()});
    p.lineTo(r.left() + raio, r.bottom());
    p.quadTo(r.bottomLeft(), {r.left(), r.bottom() - raio});
    p.closeSubpath();
    return p;
}

}  // namespace

// Works on the position within the octave: 21 % 12 is 9, a white key, and 22 % 12 is 10, a black
// one.
bool PintorTeclado::preta(int nota) {
    const int classe = nota % 12;
    return classe == 1 || classe == 3 || classe == 6 || classe == 8 || classe == 10;
}

void PintorTeclado::paint(QPainter &p, QSizeF tamanho, const QRegion &onde) const {
    const double w = tamanho.width() / brancas;
    const double h = tamanho.height();
    const QColor ciano = QColor::fromRgba(tema::ciano);
    // An empty region means no limit. Rectangles grow to whole pixels before the test, so a key
    // that only touches the region is still drawn.
    const auto fora = [&onde](QRectF r) { return !onde.isEmpty() && !onde.intersects(r.toAlignedRect()); };
    std::array<double, 128> posicao{};
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double x = 0;
    for (int nota = primeira; nota <= ultima; ++nota) {
        if (preta(nota)) continue;
        // Stored, and x moved on, before a key can be skipped: the black keys below need the place
        // of their white neighbour even when it isn't drawn.
        posicao[std::size_t(nota)] = x;
        const QRectF faixa(x, 0, w - 0.6, alturaFaixa), corpo(x, topoTeclas, w - 0.8, h - topoTeclas);
        x += w;
        if (fora(faixa.united(corpo))) continue;
        p.fillRect(faixa, corDaZona(zona(nota)));
        p.setBrush(presas[std::size_t(nota)] ? ciano : QColor::fromRgba(teclaBranca));
        p.drawPath(tecla(corpo, 1.5));
    }
    // A second pass, so that the black keys lie over the white ones. Both ends of the keyboard are
    // white and can be left out, and the note before a black key is always white.
    for (int nota = primeira + 1; nota < ultima; ++nota) {
        if (!preta(nota)) continue;
        const QRectF corpo(posicao[std::size_t(nota - 1)] + 0.65 * w, topoTeclas, 0.7 * w, 0.6 * (h - topoTeclas));
        if (fora(corpo)) continue;
        p.setBrush(presas[std::size_t(nota)] ? ciano : QColor::fromRgba(teclaPreta));
        p.drawPath(tecla(corpo, 1));
    }
}

// Must follow the same geometry as paint. With white keys 10 pixels wide, note 22 runs from 6.5 to
// 13.5 and takes pixel columns 6 to 13. Edges round outward to include partly covered pixels.
QRegion PintorTeclado::colunasPresas(QSizeF tamanho) const {
    const double w = tamanho.width() / brancas;
    QRegion colunas;
    int brancasAntes = 0;
    for (int nota = primeira; nota <= ultima; ++nota) {
        const bool p = preta(nota);
        // A black key stands over the right part of the white key before it.
        const double esquerda = p ? (brancasAntes - 1 + 0.65) * w : brancasAntes * w;
        const double largura = p ? 0.7 * w : w;
        brancasAntes += !p;
        if (!presas[std::size_t(nota)]) continue;
        const int de = int(std::floor(esquerda)), ate = int(std::ceil(esquerda + largura));
        colunas += QRect(de, 0, ate - de, int(std::ceil(tamanho.height())));
    }
    return colunas;
}

TecladoCamadas::TecladoCamadas(QWidget *parent) : QWidget(parent) {
    setFixedHeight(altura);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nucleo::Estado &estado = ui::estado();
    ui::ligarPorQuadro(this, {&estado.midi().contadorPresas, &estado.n("split.1"), &estado.n("split.2")},
                       [this] { update(); });
}

PintorTeclado TecladoCamadas::pintor() const {
    const nucleo::Estado &estado = ui::estado();
    return {estado.midi().presas, int(std::lround(estado.v("split.1"))), int(std::lround(estado.v("split.2")))};
}

void TecladoCamadas::paintEvent(QPaintEvent *) {
    const PintorTeclado agora = pintor();
    const qreal escala = devicePixelRatioF();
    // The picture is measured in device pixels, so a move to a screen of another scale renews it
    // as well. At first it is empty and doesn't match a widget with a size.
    if (repouso_.size() != size() * escala || repouso_.devicePixelRatio() != escala ||
        std::pair{agora.split1, agora.split2} != splitsDoRepouso_) {
        repouso_ = QPixmap(size() * escala);
        repouso_.setDevicePixelRatio(escala);
        repouso_.fill(Qt::transparent);
        QPainter p(&repouso_);
        // presas keeps its default zeros here, which draws every key at rest.
        PintorTeclado{.split1 = agora.split1, .split2 = agora.split2}.paint(p, size());
        splitsDoRepouso_ = {agora.split1, agora.split2};
    }
    // The columns of the held keys are drawn anew over the panel, the rest is the picture.
    const QRegion presas = agora.colunasPresas(size());
    QPainter p(this);
    // The held columns are left out because the zone strip is translucent: drawn twice at 0.7 it
    // would reach 0.91 opacity and look darker or lighter than its neighbours.
    p.setClipRegion(QRegion(rect()) - presas);
    p.drawPixmap(0, 0, repouso_);
    if (presas.isEmpty()) return;
    p.setClipRegion(presas);
    agora.paint(p, size(), presas);
}

}  // namespace camadas
