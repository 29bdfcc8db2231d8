#include "ui/controles/texto_linha.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

TextoLinha::TextoLinha(QString texto, tema::Estilo estilo, Qt::Alignment alinhamento, QWidget *parent)
    : QWidget(parent), texto_(std::move(texto)), estilo_(std::move(estilo)), alinhamento_(alinhamento) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(texto_);
    dica_ = sizeHint();
}

void TextoLinha::definirTexto(const QString &texto) {
    if (texto == texto_) return;
    texto_ = texto;
    setAccessibleName(texto_);
    mudou();
}

void TextoLinha::definirEstilo(const tema::Estilo &estilo) {
    if (estilo.fonte == estilo_.fonte && estilo.cor == estilo_.cor && estilo.alturaLinha == estilo_.alturaLinha) return;
    estilo_ = estilo;
    mudou();
}

// Only a new size asks the layout again: a count that changes at every note
// repaints its line, never its whole page.
void TextoLinha::mudou() {
    const QSize dica = sizeHint();
    if (dica != dica_) {
        dica_ = dica;
        updateGeometry();
    }
    update();
}

QString TextoLinha::visivel() const {
    return QFontMetrics(estilo_.fonte).elidedText(texto_, Qt::ElideRight, contentsRect().width());
}

QSize TextoLinha::sizeHint() const {
    const QFontMetrics m(estilo_.fonte);
    const QMargins g = contentsMargins();
    return {g.left() + m.horizontalAdvance(texto_) + 1 + g.right(),
            g.top() + int(std::ceil(std::max<double>(estilo_.alturaLinha, m.height()))) + g.bottom()};
}

QSize TextoLinha::minimumSizeHint() const {
    return {contentsMargins().left() + contentsMargins().right(), sizeHint().height()};
}

void TextoLinha::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(estilo_.fonte);
    p.setPen(estilo_.cor);
    p.drawText(contentsRect(), int(alinhamento_) | Qt::TextSingleLine, visivel());
}

QStringList quebrarLinhas(const QString &texto, const QFont &fonte, int largura, int maxLinhas) {
    QStringList linhas;
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        linha.setLineWidth(largura);
        if (linhas.size() == maxLinhas - 1) {  // the last line takes the rest, cut
            linhas << QFontMetrics(fonte).elidedText(texto.mid(linha.textStart()), Qt::ElideRight, largura);
            break;
        }
        linhas << texto.mid(linha.textStart(), linha.textLength());
    }
    layout.endLayout();
    return linhas;
}
