/*
 * A button that paints itself as a bar: piano icon at the left, arrow at the right, and between
 * them a label cut to the room left. A click runs the callback given at construction.
 */
#include "ui/teclado_tela/recolhido.h"

#include <QFontMetricsF>
#include <QPainter>

#include "nucleo/base/idioma.h"
#include "ui/teclado_tela/icones_teclado.h"
#include "ui/tema/tema.h"

namespace teclado_tela {

namespace {

constexpr int margem = 10, iconePiano = 16, iconeSeta = 18, espaco = 8;

}  // namespace

// The callback is called unchecked, so aoTocar must hold a function; an empty one throws on the
// first click.
Recolhido::Recolhido(std::function<void()> aoTocar, QWidget *parent) : QAbstractButton(parent) {
    setAccessibleName(QString::fromStdString(nucleo::idioma::t("Mostrar o teclado na tela")));
    // Clicking the bar leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [f = std::move(aoTocar)] { f(); });
}

void Recolhido::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(tema::superficie));
    p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(tema::contorno));
    const double meio = height() / 2.0;
    desenharIcone(p, Icone::piano, QRectF(margem, meio - iconePiano / 2.0, iconePiano, iconePiano),
                  QColor::fromRgba(tema::ciano));
    const QRectF seta(width() - margem - iconeSeta, meio - iconeSeta / 2.0, iconeSeta, iconeSeta);
    desenharIcone(p, Icone::setaCima, seta, QColor::fromRgba(tema::textoSecundario));
    const QFont fonte = tema::fonteMono(10, 700);
    const double x = margem + iconePiano + espaco;
    // The label takes what the icons leave: at width 200 the arrow starts at 172 and the text at
    // 34, giving 130 pixels. In a very narrow bar the width stops at 0 instead of going negative.
    const QRectF texto(x, 0, std::max(0.0, seta.left() - espaco - x), height());
    p.setFont(fonte);
    p.setPen(QColor::fromRgba(tema::textoSecundario));
    const QString t = QString::fromStdString(nucleo::idioma::t("TECLADO NA TELA"));
    tema::desenharTexto(p, texto, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        QFontMetricsF(fonte).elidedText(t, Qt::ElideRight, texto.width()));
}

}  // namespace teclado_tela
