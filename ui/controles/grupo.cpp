/*
 * Lays out a captioned child, and paints a fraction bar and a two-coloured name. The group leaves
 * its work to a layout, while the other two paint themselves from their stored values.
 */
#include "ui/controles/grupo.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/controles/texto_linha.h"

namespace controles {

Grupo::Grupo(QString legenda, QWidget *filho, QWidget *parent)
    : QWidget(parent), legenda_(new TextoLinha(std::move(legenda), tema::rot())) {
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(4);
    coluna->addWidget(legenda_);
    coluna->addWidget(filho);
}

Barra::Barra(double fracao, QRgb cor, double altura, QWidget *parent)
    : QWidget(parent), fracao_(fracao), cor_(cor), altura_(altura) {
    // The widget takes whole pixels while the track keeps its exact height: 2.5 is drawn inside 3.
    setFixedHeight(int(std::ceil(altura_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Barra::definirFracao(double fracao) {
    if (fracao == fracao_) return;
    fracao_ = fracao;
    update();
}

void Barra::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF trilho(0, 0, width(), altura_);
    p.setClipRect(trilho);
    p.setBrush(QColor::fromRgba(tema::contorno));
    // Qt limits the radius to half of each side, so passing the full height gives round ends.
    p.drawRoundedRect(trilho, altura_, altura_);
    // NaN has to be caught first, since std::clamp would return it unchanged and the test below
    // would let it through.
    const double f = std::isnan(fracao_) ? 0 : std::clamp(fracao_, 0.0, 1.0);
    if (f <= 0) return;
    p.setBrush(QColor::fromRgba(cor_));
    p.drawRoundedRect(QRectF(0, 0, width() * f, altura_), altura_, altura_);
}

namespace {

// Where the name divides between its two colours.
const QString parte1 = QStringLiteral("Or");
const QString parte2 = QStringLiteral("valis");

}  // namespace

Marca::Marca(double tamanho, double espaco, QWidget *parent) : QWidget(parent), tamanho_(tamanho), espaco_(espaco) {
    setAccessibleName(parte1 + parte2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

tema::Estilo Marca::primeira() const {
    return tema::sans(tamanho_, {.cor = tema::vermelho, .espaco = espaco_, .peso = 800});
}
tema::Estilo Marca::segunda() const { return tema::sans(tamanho_, {.espaco = espaco_, .peso = 700}); }

// Measures each part in its own font, as paintEvent() does when it places the second; a change to
// one must be made in both.
QSize Marca::sizeHint() const {
    const QFontMetrics a(primeira().fonte), b(segunda().fonte);
    return {a.horizontalAdvance(parte1) + b.horizontalAdvance(parte2) + 1,
            int(std::ceil(std::max<double>(primeira().alturaLinha, std::max(a.height(), b.height()))))};
}

void Marca::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const tema::Estilo a = primeira(), b = segunda();
    // Centres the span from ascent to descent: at height 20 with ascent 14 and descent 4 the
    // baseline is 15, leaving 1 px above and below. Both parts share it.
    const int base = (height() + QFontMetrics(a.fonte).ascent() - QFontMetrics(a.fonte).descent()) / 2;
    p.setFont(a.fonte);
    p.setPen(a.cor);
    p.drawText(0, base, parte1);
    p.setFont(b.fonte);
    p.setPen(b.cor);
    p.drawText(QFontMetrics(a.fonte).horizontalAdvance(parte1), base, parte2);
}

}  // namespace controles
