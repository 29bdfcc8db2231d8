/*
 * Wraps text to the widget's width and draws it line by line. Measuring and painting share
 * quebrarLinhas() and the same line spacing, so the height given to the layout fits what is drawn.
 */
#include "ui/controles/linhas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/controles/texto_linha.h"

namespace controles {

Linhas::Linhas(QString texto, tema::Estilo estilo, int maxLinhas, QWidget *parent)
    : QWidget(parent), texto_(std::move(texto)), estilo_(std::move(estilo)), maxLinhas_(maxLinhas) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void Linhas::definirTexto(const QString &texto) {
    if (texto == texto_) return;
    texto_ = texto;
    // Another text may take another number of lines, so the layout must ask for the height again.
    updateGeometry();
    update();
}

QStringList Linhas::visiveis() const { return quebrarLinhas(texto_, estilo_.fonte, std::max(width(), 1), maxLinhas_); }

int Linhas::heightForWidth(int largura) const {
    const int n = int(quebrarLinhas(texto_, estilo_.fonte, std::max(largura, 1), maxLinhas_).size());
    // Empty text still takes one line. Only the sum is rounded up: three lines of 14.4 give 44.
    return int(std::ceil(std::max(n, 1) * QFontMetricsF(estilo_.fonte).lineSpacing()));
}

QSize Linhas::sizeHint() const {
    // The spare pixel keeps the text from wrapping at its own width.
    const int w = int(std::ceil(QFontMetricsF(estilo_.fonte).horizontalAdvance(texto_))) + 1;
    return {w, heightForWidth(w)};
}

QSize Linhas::minimumSizeHint() const { return {0, heightForWidth(40)}; }

void Linhas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(estilo_.fonte);
    p.setPen(estilo_.cor);
    const double h = QFontMetricsF(estilo_.fonte).lineSpacing();
    double y = 0;
    for (const QString &l : visiveis()) {
        tema::desenharTexto(p, QRectF(0, y, width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l);
        y += h;
    }
}

}  // namespace controles
