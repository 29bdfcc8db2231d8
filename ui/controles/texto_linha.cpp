#include "ui/controles/texto_linha.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

TextoLinha::TextoLinha(QString texto, tema::Estilo estilo, Qt::Alignment alinhamento, QWidget *parent)
    : QWidget(parent), texto_(std::move(texto)), estilo_(std::move(estilo)), alinhamento_(alinhamento) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(texto_);
    medirTexto();
    dica_ = sizeHint();
}

void TextoLinha::definirTexto(const QString &texto) {
    if (texto == texto_) return;
    texto_ = texto;
    setAccessibleName(texto_);
    medirTexto();
    mudou();
}

void TextoLinha::definirEstilo(const tema::Estilo &estilo) {
    if (estilo.fonte == estilo_.fonte && estilo.cor == estilo_.cor && estilo.alturaLinha == estilo_.alturaLinha) return;
    const bool outraFonte = estilo.fonte != estilo_.fonte;
    estilo_ = estilo;
    if (outraFonte) medirFormas();
    medirTexto();
    mudou();
}

// Only a new size asks the layout again: a count that changes at every note
// repaints its line, never its whole page.
void TextoLinha::mudou() {
    larguraDoDesenho_ = -1;
    const QSize dica = sizeHint();
    if (dica != dica_) {
        dica_ = dica;
        updateGeometry();
    }
    update();
}

void TextoLinha::reservar(const QStringList &formas) {
    formas_ = formas;
    medirFormas();
    mudou();
}

void TextoLinha::medirFormas() {
    reservada_ = 0;
    for (const QString &f : formas_) reservada_ = std::max(reservada_, tema::larguraTexto(estilo_.fonte, f));
}

// A layout asks for the size hint many times: the text is shaped once.
void TextoLinha::medirTexto() {
    larguraTexto_ = tema::larguraTexto(estilo_.fonte, texto_);
    alturaTexto_ = int(std::ceil(std::max<double>(estilo_.alturaLinha, QFontMetrics(estilo_.fonte).height())));
}

QString TextoLinha::visivel() const {
    const int largura = contentsRect().width();
    if (larguraTexto_ < largura) return texto_;  // the width is rounded: strictly less surely fits
    return QFontMetrics(estilo_.fonte).elidedText(texto_, Qt::ElideRight, largura);
}

QSize TextoLinha::sizeHint() const {
    const QMargins g = contentsMargins();
    return {g.left() + std::max(larguraTexto_, reservada_) + 1 + g.right(), g.top() + alturaTexto_ + g.bottom()};
}

QSize TextoLinha::minimumSizeHint() const {
    return {contentsMargins().left() + contentsMargins().right(), sizeHint().height()};
}

void TextoLinha::prepararDesenho() {
    larguraDoDesenho_ = contentsRect().width();
    QString linha = visivel();
    for (QChar &c : linha)
        if (c.isSpace()) c = QLatin1Char(' ');  // one line, as typed
    desenho_.setTextFormat(Qt::PlainText);
    desenho_.setText(linha);
    desenho_.prepare(QTransform(), estilo_.fonte);
    const QFontMetricsF m(estilo_.fonte);
    tamanhoDoDesenho_ = {m.horizontalAdvance(linha), m.height()};  // unrounded, as drawText places it
}

QPointF TextoLinha::origemDoDesenho() const {
    const QRectF r = contentsRect();
    const QSizeF t = tamanhoDoDesenho_;
    const double x = alinhamento_ & Qt::AlignRight     ? r.right() - t.width()
                     : alinhamento_ & Qt::AlignHCenter ? r.left() + (r.width() - t.width()) / 2
                                                       : r.left();
    const double y = alinhamento_ & Qt::AlignBottom    ? r.bottom() - t.height()
                     : alinhamento_ & Qt::AlignVCenter ? r.top() + (r.height() - t.height()) / 2
                                                       : r.top();
    return {x, y};
}

void TextoLinha::paintEvent(QPaintEvent *) {
    if (larguraDoDesenho_ != contentsRect().width()) prepararDesenho();
    QPainter p(this);
    p.setFont(estilo_.fonte);
    p.setPen(estilo_.cor);
    p.drawStaticText(origemDoDesenho(), desenho_);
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
