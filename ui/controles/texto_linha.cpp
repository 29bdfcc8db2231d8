/*
 * Draws one line of text and keeps its measurements so that layouts and repaints need not shape it
 * again. Setters remeasure first and then call mudou(), which discards the prepared drawing, tells
 * the layout if the size hint moved and schedules a repaint. The drawing is rebuilt lazily in
 * paintEvent(), once the width is known. Two free functions serve texts that may take several
 * lines: one wraps and remembers the result, the other finds a width for two lines.
 */
#include "ui/controles/texto_linha.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace controles {

TextoLinha::TextoLinha(QString texto, tema::Estilo estilo, Qt::Alignment alinhamento, QWidget *parent)
    : QWidget(parent), texto_(std::move(texto)), estilo_(std::move(estilo)), alinhamento_(alinhamento) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(texto_);
    medirTexto();
    // Starts from the real hint, so a first change that keeps the size does not trigger a new
    // layout.
    dica_ = sizeHint();
}

void TextoLinha::definirTexto(const QString &texto) {
    if (texto == texto_) return;
    texto_ = texto;
    setAccessibleName(texto_);
    medirTexto();
    mudou();
}

// A change of colour alone still reaches mudou(), but the hint stays equal and the line is just
// repainted.
void TextoLinha::definirEstilo(const tema::Estilo &estilo) {
    if (estilo.fonte == estilo_.fonte && estilo.cor == estilo_.cor && estilo.alturaLinha == estilo_.alturaLinha) return;
    const bool outraFonte = estilo.fonte != estilo_.fonte;
    estilo_ = estilo;
    // The reserved width was measured in the old font; it must be renewed before mudou() compares
    // size hints.
    if (outraFonte) medirFormas();
    medirTexto();
    mudou();
}

// Only a new size asks the layout again: a count that changes at every note
// repaints its line, never its whole page.
void TextoLinha::mudou() {
    // No real width equals -1, so the next paint prepares the drawing again even if the widget was
    // not resized.
    larguraDoDesenho_ = -1;
    const QSize dica = sizeHint();
    if (dica != dica_) {
        dica_ = dica;
        updateGeometry();
    }
    update();
}

// Replaces the earlier forms; an empty list drops the reservation. With forms 20 and 30 pixels
// wide, a text of 25 asks for 30 and a text of 40 still asks for 40, before the margins and the
// spare pixel.
void TextoLinha::reservar(const QStringList &formas) {
    formas_ = formas;
    medirFormas();
    mudou();
}

void TextoLinha::medirFormas() {
    // Starting again from zero lets the reservation shrink after a narrower font or a shorter
    // list.
    reservada_ = 0;
    for (const QString &f : formas_) reservada_ = std::max(reservada_, tema::larguraTexto(estilo_.fonte, f));
}

// A layout asks for the size hint many times: the text is shaped once.
void TextoLinha::medirTexto() {
    larguraTexto_ = tema::larguraTexto(estilo_.fonte, texto_);
    // A line height of 14.5 over a font height of 13 gives 15: rounding up keeps the line from
    // losing a fraction of a pixel.
    alturaTexto_ = int(std::ceil(std::max<double>(estilo_.alturaLinha, QFontMetrics(estilo_.fonte).height())));
}

QString TextoLinha::visivel() const { return tema::linhaQueCabe(estilo_.fonte, texto_, contentsRect().width()); }

QSize TextoLinha::sizeHint() const {
    const QMargins g = contentsMargins();
    return {g.left() + std::max(larguraTexto_, reservada_) + 1 + g.right(), g.top() + alturaTexto_ + g.bottom()};
}

// The width may shrink to the margins, since visivel() cuts the text to fit; the height never
// gives way.
QSize TextoLinha::minimumSizeHint() const {
    return {contentsMargins().left() + contentsMargins().right(), sizeHint().height()};
}

void TextoLinha::prepararDesenho() {
    larguraDoDesenho_ = contentsRect().width();
    QString linha = visivel();
    // Line breaks and tabs count as spaces here; left in, a break would split the static text into
    // two lines.
    for (QChar &c : linha)
        if (c.isSpace()) c = QLatin1Char(' ');  // one line, as typed
    desenho_.setTextFormat(Qt::PlainText);
    desenho_.setText(linha);
    // Prepared with the same font paintEvent() sets on the painter; a different one would make Qt
    // lay the text out again when drawing.
    desenho_.prepare(QTransform(), estilo_.fonte);
    const QFontMetricsF m(estilo_.fonte);
    tamanhoDoDesenho_ = {m.horizontalAdvance(linha), m.height()};  // unrounded, as drawText places it
}

QPointF TextoLinha::origemDoDesenho() const {
    return tema::origemDaLinha(QRectF(contentsRect()), alinhamento_, tamanhoDoDesenho_);
}

void TextoLinha::paintEvent(QPaintEvent *) {
    // Just the width decides where the text is cut. A change of height moves the origin, which is
    // worked out at each paint.
    if (larguraDoDesenho_ != contentsRect().width()) prepararDesenho();
    QPainter p(this);
    p.setFont(estilo_.fonte);
    p.setPen(estilo_.cor);
    p.drawStaticText(origemDoDesenho(), desenho_);
}

namespace {

QStringList quebrar(const QString &texto, const QFont &fonte, int largura, int maxLinhas) {
    QStringList linhas;
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        // The width has to be set before textLength() is read, as it decides how much text the
        // line takes.
        linha.setLineWidth(largura);
        // With maxLinhas 2, the first line is stored whole and the second receives all the
        // remaining text, shortened to the width.
        if (linhas.size() == maxLinhas - 1) {  // the last line takes the rest, cut
            linhas << QFontMetrics(fonte).elidedText(texto.mid(linha.textStart()), Qt::ElideRight, largura);
            break;
        }
        linhas << texto.mid(linha.textStart(), linha.textLength());
    }
    layout.endLayout();
    return linhas;
}

// The font is missing from this key because it already selects the outer table in quebrarLinhas().
struct Quebra {
    QString texto;
    int largura, maxLinhas;
    bool operator==(const Quebra &) const = default;
};

size_t qHash(const Quebra &q, size_t semente = 0) { return qHashMulti(semente, q.texto, q.largura, q.maxLinhas); }

}  // namespace

// A layout asks a wrapped text's height for the same widths again and again,
// at every showing of its page: each text is shaped once per font and width.
QStringList quebrarLinhas(const QString &texto, const QFont &fonte, int largura, int maxLinhas) {
    constexpr qsizetype limite = 4096;  // bounded: texts typed by the user come and go
    static QHash<QFont, QHash<Quebra, QStringList>> quebras;
    QHash<Quebra, QStringList> &daFonte = quebras[fonte];
    const Quebra chave{texto, largura, maxLinhas};
    if (const auto it = daFonte.constFind(chave); it != daFonte.constEnd()) return *it;
    // Empties this font's table alone, before the insertion, so the new entry survives.
    if (daFonte.size() >= limite) daFonte.clear();
    return daFonte.insert(chave, quebrar(texto, fonte, largura, maxLinhas)).value();
}

// Tries each space as the break and keeps the smallest of the wider halves. If each character is 6
// wide, "AB CD EF" is 48 whole; breaking at the first space gives max(12, 30) and at the second
// max(30, 12), so the result is 30.
int larguraEmDuasLinhas(const QString &texto, const QFont &fonte) {
    const QFontMetrics m(fonte);
    int menor = m.horizontalAdvance(texto);
    for (qsizetype i = texto.indexOf(QLatin1Char(' ')); i >= 0; i = texto.indexOf(QLatin1Char(' '), i + 1))
        menor = std::min(menor, std::max(m.horizontalAdvance(texto.left(i)), m.horizontalAdvance(texto.mid(i + 1))));
    return menor;
}

}  // namespace controles
