/*
 * Turns library entries into rows, stacks them under category headings and paints only the blocks
 * that meet the exposed area. definir() swaps in a new set of rows, moving over those that still
 * match, and then reports the change through linhasMudaram(). dispor() records each heading and
 * row in blocos_ with its top and height, and painting, taps and the box queries all find their
 * way through that table. Button boxes are kept relative to their row, so they are shifted by the
 * row's top whenever they meet list coordinates.
 */
#include "ui/biblioteca_tela/lista_biblioteca.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <unordered_map>

#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/partes.h"
#include "ui/base/gestos.h"
#include "ui/base/texto.h"
#include "ui/controles/texto_linha.h"

namespace biblioteca_tela {

namespace {

using nucleo::idioma::t;
using ui::q;
using ui::tq;

constexpr int margemX = 8, margemTopo = 6, margemBase = 8;
constexpr int espacoLinhas = 6;  // between rows
constexpr int espacoBotoes = 5;
constexpr int alturaCabecalho = 24;

const tema::Estilo &estiloNome() {
    static const tema::Estilo e = tema::mono(12, {.peso = 700});
    return e;
}
const tema::Estilo &estiloDetalhe() {
    static const tema::Estilo e = tema::mono(9, {.cor = tema::textoRotulo});
    return e;
}
const tema::Estilo &estiloAutoria() {
    static const tema::Estilo e = tema::mono(9, {.cor = tema::textoSecundario});
    return e;
}
const tema::Estilo &estiloCabecalho() {
    static const tema::Estilo e = tema::mono(10, {.cor = tema::ambar, .peso = 700});
    return e;
}
const tema::Estilo &estiloSelo() {
    static const tema::Estilo e = tema::mono(8, {.cor = tema::textoRotulo, .peso = 700});
    return e;
}

// Rounded up, so that a fractional line spacing never makes the line's box shorter than the text
// needs.
int alturaLinha(const tema::Estilo &e) { return int(std::ceil(QFontMetricsF(e.fonte).lineSpacing())); }

// The reference up to its first "#".
std::string base(const std::string &ref) { return ref.substr(0, ref.find('#')); }

// Empty parts are skipped together with their separator: "", "A", "B" joined with " · " gives "A ·
// B".
std::string juntar(const std::vector<std::string> &partes, const std::string &sep) {
    std::string r;
    for (const std::string &p : partes) {
        if (p.empty()) continue;
        if (!r.empty()) r += sep;
        r += p;
    }
    return r;
}

// A handful of labels for a thousand rows: each measured once.
QSize tamanhoBotao(const ItemLista::BotaoLinha &b) {
    // The key is the label alone, so buttons sharing a label must also share every option that
    // affects size. The options built in this class differ only in colours.
    static QHash<QString, QSize> medidos;
    auto it = medidos.constFind(b.rotulo);
    if (it == medidos.constEnd()) it = medidos.insert(b.rotulo, controles::Botao::tamanho(b.rotulo, b.opcoes));
    return *it;
}

// right() is the last pixel inside the rectangle, hence the + 1. For a row from 0 to 299 and a
// badge 30 wide, the left edge is 299 - 8 - 30 + 1 = 262 and the last pixel 291, which leaves the
// 8 pixel margin.
QRect caixaSelo(const QRect &linha) {
    const int largura = QFontMetrics(estiloSelo().fonte).horizontalAdvance(QStringLiteral("KMV")) + 10;
    return {linha.right() - margemX - largura + 1, linha.top() + margemTopo + 1, largura, 15};
}

}  // namespace

ItemLista::Rotulos ItemLista::Rotulos::atuais() {
    return {tq("● NO SLOT PIANO"), tq("→ SLOT PIANO"), tq("● NO SLOT SAMPLE"), tq("→ SLOT SAMPLE"), tq("APAGAR")};
}

// Prepares all that does not depend on the width: texts, the detail's width on one line, and the
// buttons. The boxes stay empty until arranjar() runs.
ItemLista::ItemLista(nucleo::ItemBiblioteca item, const std::array<std::string, 2> &refs, const Rotulos &rotulos)
    : item_(std::move(item)) {
    nome_ = q(item_.nome).toUpper();
    // The detail must stay at index 1, because the preset count below may clear it there. With 128
    // presets and a detail that already reads the same as the count, only the count remains.
    std::vector<std::string> partes{item_.colecao, item_.detalhe};
    if (item_.presets) {
        const std::string timbres = t("{0} timbres", {item_.presets->size()});
        // An imported SoundFont's detail is already its count: said once.
        if (item_.detalhe == timbres) partes[1].clear();
        partes.push_back(timbres);
    }
    if (item_.bytes > 0) partes.push_back(nucleo::util::fmtBytes(item_.bytes));
    detalhe_ = q(juntar(partes, " · "));
    autoria_ = q(juntar({item_.autor, item_.licenca}, " — "));
    QString semFim = detalhe_;
    while (!semFim.isEmpty() && semFim.back().isSpace()) semFim.chop(1);
    larguraDetalhe_ = QFontMetricsF(estiloDetalhe().fonte).horizontalAdvance(semFim);

    const controles::Botao::Opcoes piano{.cor = tema::motores[nucleo::camadaPiano].cor,
                                         .corTextoAtivo = tema::motores[nucleo::camadaPiano].textoSobre};
    const controles::Botao::Opcoes sample{.cor = tema::motores[nucleo::camadaSample].cor,
                                          .corTextoAtivo = tema::motores[nucleo::camadaSample].textoSobre};
    // Only the part before "#" is compared, so a slot holding "abc#3" marks the entry "abc" as
    // active, whichever preset was chosen.
    const bool noPiano = base(refs[nucleo::slotPiano]) == item_.id,
               noSample = base(refs[nucleo::slotSample]) == item_.id;
    // A damaged import can only be deleted.
    if (item_.erro.empty()) {
        botoes_.push_back({Acao::slotPiano, noPiano ? rotulos.noPiano : rotulos.paraPiano, noPiano, piano, {}});
        botoes_.push_back({Acao::slotSample, noSample ? rotulos.noSample : rotulos.paraSample, noSample, sample, {}});
    }
    // Built-in entries get no delete button. The order of the pushes matters: mostra() expects the
    // piano button at 0 and the sample button at 1 whenever the entry has no error.
    if (!item_.embutido) botoes_.push_back({Acao::apagar, rotulos.apagar, false, {}, {}});
}

bool ItemLista::mostra(const nucleo::ItemBiblioteca &item, const std::array<std::string, 2> &refs) const {
    // A damaged entry has no slot buttons, so the slots cannot change its look, and indexing
    // botoes_ below would be out of place for it.
    if (!item_.erro.empty()) return item == item_;
    return item == item_ && botoes_[0].ativo == (base(refs[nucleo::slotPiano]) == item.id) &&
           botoes_[1].ativo == (base(refs[nucleo::slotSample]) == item.id);
}

// A detail wider than the line wraps onto two at most: only its lines for drawing need shaping.
int ItemLista::linhasDoDetalhe(int dentro) const {
    if (detalhe_.isEmpty()) return 0;
    return larguraDetalhe_ <= dentro ? 1 : 2;
}

const QStringList &ItemLista::linhasDetalhe(int dentro) const {
    // The lines are kept for one width at a time, so repainting at the same width shapes no text.
    // The initial -1 never matches, since pintar() asks for at least 1.
    if (dentro != dentroDasLinhas_) {
        dentroDasLinhas_ = dentro;
        if (linhasDoDetalhe(dentro) < 2)
            linhasDetalhe_ = detalhe_.isEmpty() ? QStringList{} : QStringList{detalhe_};
        else
            linhasDetalhe_ = controles::quebrarLinhas(detalhe_, estiloDetalhe().fonte, dentro, 2);
    }
    return linhasDetalhe_;
}

int ItemLista::arranjar(int largura) {
    std::vector<QRect> caixas;
    const int altura = dispor(largura, &caixas);
    // dispor() adds one box per button in the order of botoes_, so the two indexes correspond.
    for (std::size_t i = 0; i < botoes_.size(); ++i) botoes_[i].caixa = caixas[i];
    return altura;
}

// Measuring and placing share this one walk, so altura() and arranjar() return the same height for
// a width. The line heights are static: they are taken from the fonts once, at the first call.
int ItemLista::dispor(int largura, std::vector<QRect> *caixas) const {
    static const int nome = alturaLinha(estiloNome()), detalhe = alturaLinha(estiloDetalhe()),
                     autoria = alturaLinha(estiloAutoria());
    const int dentro = std::max(1, largura - 2 * margemX);
    int y = margemTopo + nome + 2 + linhasDoDetalhe(dentro) * detalhe;
    if (!autoria_.isEmpty()) y += autoria;
    y += 6;
    int x = margemX;
    for (const BotaoLinha &b : botoes_) {
        const QSize s = tamanhoBotao(b);
        // A button that would cross the right margin starts a new line. At width 200, buttons 90,
        // 90 and 60 wide give: the first at x 8; the second would end at 103 + 90 = 193, past 192,
        // and wraps to 8; the third fits at 103. The test on x keeps a button wider than the row
        // from leaving an empty line above it.
        if (x > margemX && x + s.width() > largura - margemX) {
            x = margemX;
            y += s.height() + espacoBotoes;
        }
        if (caixas) caixas->emplace_back(QPoint(x, y), s);
        x += s.width() + espacoBotoes;
    }
    // y is the top of the last button line here, so its height is still to be added. A row without
    // buttons reserves that line too.
    return y + controles::Botao::alturaMinima + margemBase;
}

// Needs arranjar() to have run at this width: the text lines follow caixa, but the buttons are
// drawn from their stored boxes.
void ItemLista::pintar(QPainter &p, const QRect &caixa) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::elevado));
    p.drawRoundedRect(QRectF(caixa), 4, 4);

    const QRect selo = caixaSelo(caixa);
    p.setBrush(QColor::fromRgba(tema::contorno));
    p.drawRoundedRect(QRectF(selo), 2, 2);
    p.setFont(estiloSelo().fonte);
    p.setPen(estiloSelo().cor);
    p.drawText(selo, Qt::AlignCenter, QStringLiteral("KMV"));

    // Draws one line cut with an ellipsis at direita, and moves y down by the line's height, so
    // the calls below must stay in reading order.
    const auto linha = [&](const QString &texto, const tema::Estilo &e, int &y, int direita) {
        const QRect r(caixa.left() + margemX, y, direita - caixa.left() - margemX, alturaLinha(e));
        p.setFont(e.fonte);
        p.setPen(e.cor);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(e.fonte).elidedText(texto, Qt::ElideRight, r.width()));
        y += r.height();
    };
    int y = caixa.top() + margemTopo;
    // The name stops 6 pixels before the badge, while the lines below it may use the full width.
    linha(nome_, estiloNome(), y, selo.left() - 6);
    y += 2;
    for (const QString &l : linhasDetalhe(std::max(1, caixa.width() - 2 * margemX)))
        linha(l, estiloDetalhe(), y, caixa.right() - margemX);
    if (!autoria_.isEmpty()) linha(autoria_, estiloAutoria(), y, caixa.right() - margemX);

    for (const BotaoLinha &b : botoes_) {
        const QRectF r = QRectF(b.caixa.translated(caixa.topLeft()));
        controles::Botao::pintarBrilho(p, r, b.opcoes, b.ativo ? 1 : 0);
        controles::Botao::pintarCorpo(p, r, b.rotulo, b.ativo, true, b.opcoes, b.ativo ? 1 : 0);
    }
}

// The point is relative to the row's top left corner. The pointer leads into botoes_, so it lasts
// only as long as the row stays where it is.
const ItemLista::BotaoLinha *ItemLista::botaoEm(QPoint ponto) const {
    for (const BotaoLinha &b : botoes_)
        if (b.caixa.contains(ponto)) return &b;
    return nullptr;
}

ListaBiblioteca::ListaBiblioteca(QWidget *parent) : ui::ListaPintada(parent) {
    auto *g = new ui::Gestos(this);
    g->aoPressionar = [this](QPointF p) { pressao_ = p.toPoint(); };
    g->aoTocar = [this] { tocar(pressao_); };
}

void ListaBiblioteca::definir(std::vector<nucleo::ItemBiblioteca> itens, const std::array<std::string, 2> &refs) {
    // An import adds a row or two to a thousand: the others keep their measures.
    std::unordered_map<std::string, std::size_t> antes;
    // emplace keeps the first row when an id occurs twice.
    for (std::size_t i = 0; i < itens_.size(); ++i) antes.emplace(itens_[i].item().id, i);
    std::vector<ItemLista> novos;
    novos.reserve(itens.size());
    const ItemLista::Rotulos rotulos = ItemLista::Rotulos::atuais();
    for (nucleo::ItemBiblioteca &i : itens) {
        const auto velho = antes.find(i.id);
        // The match is checked before anything is moved, so i is still whole when the other branch
        // has to build a new row from it.
        if (velho != antes.end() && itens_[velho->second].mostra(i, refs)) {
            novos.push_back(std::move(itens_[velho->second]));
            antes.erase(velho);  // an id listed twice gets a row of its own
        } else {
            novos.emplace_back(std::move(i), refs, rotulos);
        }
    }
    // The rows are replaced before linhasMudaram() is called, as the indexes in blocos_ belong to
    // the old ones until dispor() runs again.
    itens_ = std::move(novos);
    linhasMudaram();
}

// Must add up just as dispor() does, or the measured height would differ from the laid out one.
// Two rows of 80 in one category give 24 + 80 + 6 + 80 + 6, less the last gap of 6: 190.
int ListaBiblioteca::alturaEm(int largura) const {
    int y = 0;
    const std::string *categoria = nullptr;
    for (const ItemLista &i : itens_) {
        // The null pointer makes the first row open a heading even if its category is empty. Only
        // neighbours are compared, so a category that comes back after another one gets a second
        // heading.
        if (!categoria || i.item().categoria != *categoria) {
            y += alturaCabecalho;
            categoria = &i.item().categoria;
        }
        y += i.altura(largura) + espacoLinhas;
    }
    return std::max(0, y - (itens_.empty() ? 0 : espacoLinhas));
}

// Blocks are added from top to bottom, which keeps blocos_ sorted by y as the binary search in
// blocoEm() requires.
int ListaBiblioteca::dispor(int largura) const {
    blocos_.clear();
    int y = 0;
    const std::string *categoria = nullptr;
    for (std::size_t i = 0; i < itens_.size(); ++i) {
        const std::string &c = itens_[i].item().categoria;
        if (!categoria || c != *categoria) {
            // The heading is translated for display only; the grouping compares the untranslated
            // category.
            blocos_.push_back({y, alturaCabecalho, -1, q(t(c)).toUpper()});
            y += alturaCabecalho;
            categoria = &c;
        }
        const int h = itens_[i].arranjar(largura);
        blocos_.push_back({y, h, int(i), {}});
        y += h + espacoLinhas;
    }
    return std::max(0, y - (itens_.empty() ? 0 : espacoLinhas));
}

// Finds the last block that starts at or above y. With blocks at 0, 24 and 110, y = 50 gives 1 and
// y = -1 gives -1. The gap under a row counts as that row, and any y past the end gives the last
// block, so callers must check the height where it matters.
int ListaBiblioteca::blocoEm(int y) const {
    const auto it =
        std::upper_bound(blocos_.begin(), blocos_.end(), y, [](int valor, const Bloco &b) { return valor < b.y; });
    return it == blocos_.begin() ? -1 : int(it - blocos_.begin()) - 1;
}

void ListaBiblioteca::paintEvent(QPaintEvent *evento) {
    arranjar();
    QPainter p(this);
    const QRect area = evento->rect();
    // Starts at the block under the top edge of the exposed area and stops at the first one below
    // it. The max turns the -1 for an area above the first block into 0.
    for (int i = std::max(blocoEm(area.top()), 0); i < int(blocos_.size()); ++i) {
        const Bloco &b = blocos_[std::size_t(i)];
        if (b.y > area.bottom()) break;
        const QRect caixa(0, b.y, width(), b.altura);
        if (b.item >= 0) {
            itens_[std::size_t(b.item)].pintar(p, caixa);
            continue;
        }
        p.setFont(estiloCabecalho().fonte);
        p.setPen(estiloCabecalho().cor);
        p.drawText(caixa.adjusted(2, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                   QFontMetrics(estiloCabecalho().fonte).elidedText(b.cabecalho, Qt::ElideRight, caixa.width()));
    }
}

void ListaBiblioteca::tocar(QPoint ponto) {
    const int i = blocoEm(ponto.y());
    // Taps above the first block and on headings do nothing.
    if (i < 0 || blocos_[std::size_t(i)].item < 0) return;
    const Bloco &b = blocos_[std::size_t(i)];
    const ItemLista &linha = itens_[std::size_t(b.item)];
    const ItemLista::BotaoLinha *botao = linha.botaoEm(ponto - QPoint(0, b.y));
    if (!botao) return;
    // Copied: the action may rebuild the rows.
    const nucleo::ItemBiblioteca item = linha.item();
    // Once a callback runs, botao, linha and b may refer to replaced rows, so nothing after the
    // switch reads them.
    switch (botao->acao) {
    case ItemLista::Acao::slotPiano:
        if (aoPorNoSlot) aoPorNoSlot(item, nucleo::slotPiano);
        break;
    case ItemLista::Acao::slotSample:
        if (aoPorNoSlot) aoPorNoSlot(item, nucleo::slotSample);
        break;
    case ItemLista::Acao::apagar:
        if (aoApagar) aoApagar(item);
        break;
    }
}

QStringList ListaBiblioteca::cabecalhos() const {
    arranjar();
    QStringList r;
    for (const Bloco &b : blocos_)
        if (b.item < 0) r << b.cabecalho;
    return r;
}

// An index without a row gives a null rectangle, which caixaDoBotao() tests for.
QRect ListaBiblioteca::caixaDaLinha(std::size_t item) const {
    arranjar();
    for (const Bloco &b : blocos_)
        if (b.item == int(item)) return {0, b.y, width(), b.altura};
    return {};
}

// Also null when the row lacks the button, such as delete on a built-in entry.
QRect ListaBiblioteca::caixaDoBotao(std::size_t item, ItemLista::Acao acao) const {
    const QRect linha = caixaDaLinha(item);
    if (linha.isNull() || item >= itens_.size()) return {};
    for (const ItemLista::BotaoLinha &b : itens_[item].botoes())
        if (b.acao == acao) return b.caixa.translated(linha.topLeft());
    return {};
}

}  // namespace biblioteca_tela
