/*
 * Turns a request into rows and draws them. A rebuild stores the request, has montarLinhas derive
 * the list from it and the catalogue, and copies the favourites into a hash set; titles, details
 * and references are then worked out from catalogue, request and row each time they are asked for.
 * A row refers to the catalogue it was built from, so a new catalogue must be followed by refazer
 * before rows are read. The delegate's heights, boxes and star areas are static functions, so that
 * layout, painting and hit testing agree on the same geometry.
 */
#include "ui/seletor_instrumento/modelo_linhas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "ui/base/texto.h"
#include "ui/tema/tema.h"

namespace seletor_instrumento {

namespace {

using seletor_instrumento::Linha;

constexpr QRgb fundoEscolhida = tema::contorno, fundoLinha = tema::elevado;
constexpr QRgb estrelaApagada = tema::textoDesativado;

tema::Estilo estiloCabecalho() { return tema::mono(9.5, {.cor = tema::ambar, .espaco = 0.08}); }
tema::Estilo estiloTitulo(bool denso, bool escolhida) {
    return tema::mono(denso ? 10.5 : 11.5, {.cor = escolhida ? tema::ciano : tema::texto, .peso = 600});
}

// Rounded up, because rows have whole-pixel heights and a fraction cut off would clip the glyphs.
double alturaLinha(const tema::Estilo &e) { return std::ceil(QFontMetricsF(e.fonte).height()); }

// The text is elided with the metrics of the same font it is drawn in, so what reaches the painter
// fits the width of r.
void texto(QPainter &p, const QRectF &r, const QString &s, const tema::Estilo &e, Qt::Alignment a = Qt::AlignLeft) {
    p.setFont(e.fonte);
    p.setPen(e.cor);
    tema::desenharTexto(p, r, int(a | Qt::AlignVCenter) | Qt::TextSingleLine,
                        QFontMetricsF(e.fonte).elidedText(s, Qt::ElideRight, r.width()));
}

QPainterPath caminhoEstrela(QRectF r) {
    QPainterPath c;
    const QPointF centro = r.center();
    const double fora = r.width() / 2, dentro = fora * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double raio = i % 2 ? dentro : fora;
        const QPointF ponto = centro + QPointF(std::cos(a), std::sin(a)) * raio;
        i ? c.lineTo(ponto) : c.moveTo(ponto);
    }
    // Joins the last notch to the first tip; without it the outlined star would miss one edge.
    c.closeSubpath();
    return c;
}

}  // namespace

// The request is moved into pedido_ first, and both the rows and the favourites are read from
// there, since p is spent by then. The whole change sits between begin and end of the reset, so
// views drop their old indexes.
void ModeloLinhas::refazer(seletor_instrumento::Pedido p) {
    beginResetModel();
    pedido_ = std::move(p);
    lista_ = seletor_instrumento::montarLinhas(catalogo_, pedido_);
    favoritas_ = {pedido_.favoritos.begin(), pedido_.favoritos.end()};
    endResetModel();
}

// Only the set behind the stars changes; which rows exist is not worked out again, so a list made
// of favourites needs refazer instead. With no rows there is no valid index to report, hence the
// check.
void ModeloLinhas::definirFavoritos(const std::vector<std::string> &favoritos) {
    favoritas_ = {favoritos.begin(), favoritos.end()};
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// A flat list: a valid parent is a row, and rows have no children.
int ModeloLinhas::rowCount(const QModelIndex &pai) const { return pai.isValid() ? 0 : int(lista_.linhas.size()); }

QVariant ModeloLinhas::data(const QModelIndex &indice, int papel) const {
    // Must come before any use of the row, since linha() goes through at(), which throws beyond
    // the end.
    if (!indice.isValid() || indice.row() >= rowCount()) return {};
    if (papel == Qt::DisplayRole || papel == Qt::AccessibleTextRole) return titulo(indice.row());
    if (papel == Qt::ToolTipRole) return detalhe(indice.row());
    // The star is painted into the row: assistive technology hears what a tap on it does.
    if (papel == Qt::AccessibleDescriptionRole && seletor_instrumento::temEstrela(linha(indice.row())))
        return ui::tq(favorita(indice.row()) ? "Tirar dos favoritos" : "Marcar como favorito");
    return {};
}

std::string ModeloLinhas::ref(int i) const { return seletor_instrumento::refDe(catalogo_, pedido_, linha(i)); }
QString ModeloLinhas::titulo(int i) const {
    return seletor_instrumento::tituloDe(catalogo_, pedido_, lista_, linha(i));
}
QString ModeloLinhas::detalhe(int i) const { return seletor_instrumento::detalheDe(catalogo_, pedido_, linha(i)); }

// An empty reference matches nothing; otherwise rows without one would all look chosen while the
// slot is empty.
bool ModeloLinhas::escolhida(int i) const {
    const std::string r = ref(i);
    return !r.empty() && r == pedido_.atual;
}

bool ModeloLinhas::favorita(int i) const {
    return seletor_instrumento::temEstrela(linha(i)) && favoritas_.contains(ref(i));
}

int DelegadoLinha::altura(const Linha &l) {
    // Fixed by the fonts: measured once, since the view asks for every row.
    static const int cabecalho = 10 + int(alturaLinha(estiloCabecalho())) + 4;
    static const int aviso = 12 + int(alturaLinha(tema::rot())) + 12;
    static const int normal = 1 + 2 * 8 + int(alturaLinha(estiloTitulo(false, false))) + 1;
    static const int compacta = 1 + 2 * 6 + int(alturaLinha(estiloTitulo(true, false))) + 1;
    if (seletor_instrumento::cabecalho(l)) return cabecalho;
    if (l.tipo == Linha::Tipo::aviso) return aviso;
    return seletor_instrumento::denso(l) ? compacta : normal;
}

// Programme rows are indented on the left only, so right edges and stars stay aligned. An item 300
// wide gives a box at x 12, width 276, or at x 28, width 260, for a programme.
QRect DelegadoLinha::caixa(const Linha &l, QRect item) {
    const int recuo = l.tipo == Linha::Tipo::programa ? recuoPrograma : 0;
    return item.adjusted(margemLateral + recuo, 1, -margemLateral, -1);
}

// QRect::right() is the last pixel inside, hence the + 1: a box at x 12 with width 276 ends at
// 287, and its star area covers 254 to 287. The area is as tall as the box and wider than the
// painted star, to be easier to hit.
QRect DelegadoLinha::estrela(QRect caixa) {
    return {caixa.right() - areaEstrela + 1, caixa.top(), areaEstrela, caixa.height()};
}

QSize DelegadoLinha::sizeHint(const QStyleOptionViewItem &opcao, const QModelIndex &indice) const {
    // The cast is unchecked, here and in paint: the view must hold a ModeloLinhas directly, with
    // no proxy model between.
    const auto *m = static_cast<const ModeloLinhas *>(indice.model());
    return {opcao.rect.width(), altura(m->linha(indice.row()))};
}

void DelegadoLinha::paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const {
    const auto *m = static_cast<const ModeloLinhas *>(indice.model());
    const int i = indice.row();
    const Linha &l = m->linha(i);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect item = opcao.rect;
    if (seletor_instrumento::cabecalho(l)) {
        texto(*p, QRectF(item).adjusted(margemLateral, 10, -margemLateral, -4), m->titulo(i), estiloCabecalho());
    } else if (l.tipo == Linha::Tipo::aviso) {
        texto(*p, QRectF(item).adjusted(margemLateral, 12, -margemLateral, -12), m->titulo(i), tema::rot());
    } else {
        const bool escolhida = m->escolhida(i), d = seletor_instrumento::denso(l);
        const QRect c = caixa(l, item);
        p->setPen(escolhida ? QPen(QColor::fromRgba(tema::ciano), 1) : Qt::NoPen);
        p->setBrush(QColor::fromRgba(escolhida ? fundoEscolhida : fundoLinha));
        // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it sharp and
        // within the box.
        p->drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        QRectF dentro = QRectF(c).adjusted(8, d ? 6 : 8, -8, d ? -6 : -8);
        if (seletor_instrumento::temEstrela(l)) {
            const QRect e = estrela(c);
            const QRectF s(e.center().x() - ladoEstrela / 2.0, e.center().y() - ladoEstrela / 2.0, ladoEstrela,
                           ladoEstrela);
            const bool fav = m->favorita(i);
            p->setPen(fav ? Qt::NoPen : QPen(QColor::fromRgba(estrelaApagada), 1.4));
            p->setBrush(fav ? QBrush(QColor::fromRgba(tema::ambar)) : Qt::NoBrush);
            p->drawPath(caminhoEstrela(s.adjusted(1, 1, -1, -1)));
            // The text area now ends where the star's touch area begins, so no text is drawn under
            // it.
            dentro.setRight(e.left());
        }
        // Title and detail share the line; the detail never takes more than half of it.
        const tema::Estilo rotulo = tema::rot();
        const QString detalhe = m->detalhe(i);
        // With 200 pixels inside, a detail 60 wide keeps its 60 and leaves the title 132 after the
        // gap of 8; one 130 wide is cut to 100 and leaves 92.
        const double larguraDetalhe =
            detalhe.isEmpty() ? 0
                              : std::min(QFontMetricsF(rotulo.fonte).horizontalAdvance(detalhe), dentro.width() / 2);
        const QRectF areaTitulo = dentro.adjusted(0, 0, -(larguraDetalhe > 0 ? larguraDetalhe + 8 : 0), 0);
        texto(*p, areaTitulo, m->titulo(i).toUpper(), estiloTitulo(d, escolhida));
        if (larguraDetalhe > 0)
            texto(*p, QRectF(areaTitulo.right() + 8, dentro.top(), larguraDetalhe, dentro.height()), detalhe, rotulo);
    }
    p->restore();
}

}  // namespace seletor_instrumento
