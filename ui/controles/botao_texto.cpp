/*
 * Draws a text button that can split its label over two lines. linhas() decides the split for a
 * given width, and both heightForWidth() and paintEvent() rely on it, so the height asked for
 * matches the lines drawn. fonte() is likewise shared by measuring and painting.
 */
#include "ui/controles/botao_texto.h"

#include <QPainter>

#include "ui/base/gestos.h"
#include "ui/controles/texto_linha.h"

namespace controles {

namespace {

const QMargins margemBotao{10, 8, 10, 8};

}  // namespace

BotaoTexto::BotaoTexto(QString rotulo, std::function<void()> acao, Opcoes opcoes, QWidget *parent)
    : QWidget(parent), rotulo_(std::move(rotulo)), acao_(std::move(acao)), opcoes_(opcoes) {
    setAccessibleName(rotulo_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] {
        if (acao_) acao_();
    };
}

QFont BotaoTexto::fonte() const { return tema::fonteMono(11, opcoes_.negrito ? 700 : 500); }

QSize BotaoTexto::sizeHint() const {
    const QFontMetrics m(fonte());
    // The extra pixel keeps the label on one line, as linhas() demands an area strictly wider than
    // the text: a 60 px label gives width 81 and area 61.
    return {margemBotao.left() + m.horizontalAdvance(rotulo_) + 1 + margemBotao.right(),
            margemBotao.top() + m.height() + margemBotao.bottom()};
}

QSize BotaoTexto::minimumSizeHint() const {
    // Width 0 makes the area negative, so linhas() skips the one-line case and the height is that
    // of the label split as narrowly as it goes.
    return {margemBotao.left() + larguraEmDuasLinhas(rotulo_, fonte()) + 1 + margemBotao.right(), heightForWidth(0)};
}

QStringList BotaoTexto::linhas(int largura) const {
    const int area = largura - margemBotao.left() - margemBotao.right();
    if (QFontMetrics(fonte()).horizontalAdvance(rotulo_) < area) return {rotulo_};
    return quebrarLinhas(rotulo_, fonte(), std::max(1, area), 2);
}

int BotaoTexto::heightForWidth(int largura) const {
    return margemBotao.top() + int(linhas(largura).size()) * QFontMetrics(fonte()).height() + margemBotao.bottom();
}

void BotaoTexto::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (opcoes_.contornado) {
        p.setPen(QPen(QColor::fromRgba(tema::contorno), 1));
        // The half-pixel inset keeps the 1 px outline inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    p.setFont(fonte());
    p.setPen(QColor::fromRgba(opcoes_.cor));
    const QRect area = rect().marginsRemoved(margemBotao);
    QStringList l = linhas(width());
    // A wrapped label that lacks the height for its lines is drawn as one elided line instead of
    // spilling over.
    if (l.size() > 1 && height() < heightForWidth(width()))  // held to one line's height: cut
        l = {QFontMetrics(fonte()).elidedText(rotulo_, Qt::ElideRight, area.width())};
    // A space left at the break would count in the line's width and push it off centre.
    for (QString &linha : l) linha = linha.trimmed();
    tema::desenharTexto(p, area, Qt::AlignCenter, l.join(QLatin1Char('\n')));
}

}  // namespace controles
