#include "ui/camadas/teclado_camadas.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "nucleo/estado.h"
#include "ui/ligacao.h"
#include "ui/servicos.h"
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

bool PintorTeclado::preta(int nota) {
    const int classe = nota % 12;
    return classe == 1 || classe == 3 || classe == 6 || classe == 8 || classe == 10;
}

void PintorTeclado::paint(QPainter &p, QSizeF tamanho) const {
    const double w = tamanho.width() / brancas;
    const double h = tamanho.height();
    const QColor ciano = QColor::fromRgba(tema::ciano);
    std::array<double, 128> posicao{};
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double x = 0;
    for (int nota = primeira; nota <= ultima; ++nota) {
        if (preta(nota)) continue;
        p.fillRect(QRectF(x, 0, w - 0.6, alturaFaixa), corDaZona(zona(nota)));
        p.setBrush(presas[std::size_t(nota)] ? ciano : QColor::fromRgba(teclaBranca));
        p.drawPath(tecla(QRectF(x, topoTeclas, w - 0.8, h - topoTeclas), 1.5));
        posicao[std::size_t(nota)] = x;
        x += w;
    }
    for (int nota = primeira + 1; nota < ultima; ++nota) {
        if (!preta(nota)) continue;
        p.setBrush(presas[std::size_t(nota)] ? ciano : QColor::fromRgba(teclaPreta));
        p.drawPath(
            tecla(QRectF(posicao[std::size_t(nota - 1)] + 0.65 * w, topoTeclas, 0.7 * w, 0.6 * (h - topoTeclas)), 1));
    }
}

TecladoCamadas::TecladoCamadas(QWidget *parent) : QWidget(parent) {
    setFixedHeight(altura);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nucleo::Estado &estado = ui::estado();
    ui::ligar(this, {&estado.midi().contadorPresas, &estado.n("split.1"), &estado.n("split.2")}, [this] { update(); });
}

PintorTeclado TecladoCamadas::pintor() const {
    const nucleo::Estado &estado = ui::estado();
    return {estado.midi().presas, int(std::lround(estado.v("split.1"))), int(std::lround(estado.v("split.2")))};
}

void TecladoCamadas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    pintor().paint(p, size());
}

}  // namespace camadas
