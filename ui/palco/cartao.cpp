/*
 * Builds and paints the frame that the engine cards share: a title bar with two dots, title, chip
 * and engine switch over a column of rows supplied by the caller. The constructor settles the
 * layout and the colours once; after that the code here only paints. One helper, pintarSombra,
 * serves both parts of the shadow: a halo draws the part outside the card's box, and paintEvent
 * draws the part in the corner squares just before the body covers the rest of them.
 */
#include "ui/palco/cartao.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "ui/base/fluxo.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/chave_motor.h"
#include "ui/palco/pecas.h"
#include "ui/tema/brilho.h"
#include "ui/tema/tema.h"

namespace palco {

namespace {

constexpr QRgb claroDestaque = tema::textoVermelho;
constexpr QRgb seloDestaque = tema::vermelhoClaro;
constexpr double raioCartao = 4;
const tema::Sombra sombraCartao{QColor(0, 0, 0, 115), 6, {0, 2}, 0};

// A dot of the engine colour in the title bar.
class Ponto final : public QWidget {
public:
    Ponto(QColor cor) : cor_(cor) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(cor_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor cor_;
};

// Text on a small dark chip.
class Selo final : public QWidget {
public:
    Selo(QString texto, QRgb cor) : texto_(new controles::TextoLinha(std::move(texto), tema::mono(9, {.cor = cor}))) {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(5, 2, 5, 2);
        l->addWidget(texto_);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::poco));
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    controles::TextoLinha *texto_;
};

class BarraTitulo final : public QWidget {
public:
    explicit BarraTitulo(QRgb fundo) : fundo_(fundo) {
        setMinimumHeight(40);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(fundo_));
        QPainterPath c;
        // The path reaches 4 px below the widget, so its lower rounded corners fall outside the
        // clip: the bar is round at the top and square where the body begins. At the minimum
        // height of 40 the path is 44 high and its last 4 px are cut.
        c.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 4), 4, 4);
        p.setClipRect(rect());
        p.drawPath(c);
    }

private:
    QRgb fundo_;
};

}  // namespace

Cartao::Cartao(const std::string &motor, const QString &titulo, const QString &selo, bool destaque,
               std::initializer_list<QWidget *> linhas, QWidget *parent)
    : QWidget(parent),
      barra_(new BarraTitulo(destaque ? tema::vermelho : tema::contorno)),
      titulo_(new controles::TextoLinha(titulo, tema::sans(14, {.cor = tema::texto, .peso = 700}))),
      chave_(new ChaveMotor(motor, destaque)) {
    // A highlighted card takes a fixed light red and skips the engine table. Otherwise the
    // engine's own colour serves both dots (the second at 40 % alpha) and the chip's text.
    const QRgb cor = destaque ? claroDestaque : tema::motores[std::size_t(indiceMotor(motor))].cor;
    auto *linhaTitulo = new QHBoxLayout(barra_);
    linhaTitulo->setContentsMargins(10, 6, 8, 6);
    linhaTitulo->setSpacing(6);
    linhaTitulo->addWidget(new Ponto(QColor::fromRgba(cor)));
    QColor fraca = QColor::fromRgba(cor);
    fraca.setAlphaF(0.4);
    linhaTitulo->addWidget(new Ponto(fraca));
    auto *textos = new QWidget;
    auto *fluxo = new ui::Fluxo(8, 2, textos);
    fluxo->setContentsMargins(2, 0, 0, 0);
    fluxo->addWidget(titulo_);
    fluxo->addWidget(new Selo(selo, destaque ? seloDestaque : cor));
    linhaTitulo->addWidget(textos, 1, Qt::AlignVCenter);
    linhaTitulo->addWidget(chave_, 0, Qt::AlignVCenter);

    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(barra_);
    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(8, 8, 8, 8);
    corpo->setSpacing(espacoLinhas);
    for (QWidget *w : linhas) corpo->addWidget(w);
    // Takes up spare height when the card is taller than its rows, so they stay packed under the
    // title bar.
    corpo->addStretch(1);
    coluna->addLayout(corpo, 1);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The shadow spills past the card: that part is painted under it, in its parent.
    const int margem = tema::margemDesfoque(sombraCartao.sigma()) + int(std::ceil(sombraCartao.deslocamento.y()));
    new tema::Halo(this, margem, [this](QPainter &p) { pintarSombra(p); });
}

void Cartao::pintarSombra(QPainter &p) const { tema::pintarSombraCaixa(p, QRectF(rect()), raioCartao, sombraCartao); }

void Cartao::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    {
        // Inside the box the shadow shows only past the rounded corners.
        const int r = int(std::ceil(raioCartao));
        QRegion cantos;
        // QRect's right and bottom are the last pixel inside, hence r - 1. In a card 100 px wide
        // topRight is x = 99, and 99 - 3 = 96 starts a 4 px square covering 96 to 99.
        for (const QPoint c : {rect().topLeft(), rect().topRight() - QPoint(r - 1, 0),
                               rect().bottomLeft() - QPoint(0, r - 1), rect().bottomRight() - QPoint(r - 1, r - 1)})
            cantos += QRect(c, QSize(r, r));
        // The clip must be undone before the body is painted, or only the four corner squares
        // would be filled.
        p.save();
        p.setClipRegion(cantos);
        pintarSombra(p);
        p.restore();
    }
    QLinearGradient fundo(0, 0, 0, height());
    fundo.setColorAt(0, QColor::fromRgba(tema::superficie));
    fundo.setColorAt(1, QColor::fromRgba(tema::fundo));
    p.setPen(QPen(QColor::fromRgba(tema::bordaVisor), 1));
    p.setBrush(fundo);
    // Half a pixel in on each side centres the 1 px outline on whole pixels, so it isn't smeared
    // over two or cut at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), raioCartao, raioCartao);
}

}  // namespace palco
