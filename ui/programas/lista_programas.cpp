/*
 * Lays out, paints and hit-tests all program rows inside one widget. Each row turns its view data
 * into a list of buttons and an index into a shared table of forms, and the form works out heights
 * and button boxes for a width. New data enters through definir or marcarAtual, which reuse or
 * remake rows and announce a change only when something differs. Painting and hit testing call
 * arranjar before they read the row tops. A tap is traced from its press point to a row and a
 * button, then handed to aoAgir.
 */
#include "ui/programas/lista_programas.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "ui/base/gestos.h"
#include "ui/base/texto.h"
#include "ui/controles/led.h"
#include "ui/programas/acessivel_lista.h"

namespace programas {

namespace {

using ui::tq;

constexpr QMargins margem{8, 6, 8, 8};
constexpr int espacoTopo = 8;    // between the parts of the line
constexpr int espacoTextos = 2;  // between the name and the detail
constexpr int espacoBotoes = 6;  // between the line and the buttons
constexpr int espacoFluxo = 5;   // between buttons, both ways
constexpr int espacoLinhas = 6;  // between rows
constexpr double ladoLuz = 8;
constexpr double raio = 4;

// Rows keep pointers to these options, so they must outlive every row; constants at namespace
// scope do.
const controles::Botao::Opcoes ciano{};
const controles::Botao::Opcoes ambar{.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar};
const controles::Botao::Opcoes notas{.cor = tema::contorno, .corTextoAtivo = tema::ambarClaro};
const controles::Botao::Opcoes midiOut{.cor = tema::contorno, .corTextoAtivo = tema::verde};

struct Estilos {
    tema::Estilo posicao = tema::mono(13, {.cor = tema::ambar, .peso = 700});
    tema::Estilo nome = tema::mono(12, {.peso = 700});
    tema::Estilo detalhe = tema::mono(9, {.cor = tema::textoRotulo});
    tema::Estilo editado = tema::mono(9, {.cor = tema::vermelho, .peso = 700});
};
const Estilos &estilos() {
    // Built on first use rather than at program start, because Qt fonts need the running
    // application.
    static const Estilos e;
    return e;
}

int alturaDe(const tema::Estilo &e) {
    // The taller of the style's line height and the font's own, rounded up: 15.2 against 14 gives
    // 16.
    return int(std::ceil(std::max<double>(e.alturaLinha, QFontMetrics(e.fonte).height())));
}

// The line's parts as the page's other lines size them.
struct Medidas {
    int posicao, nome, detalhe, editado;
    int larguraPosicao, larguraEditado;
};
// Made again when the player changes the language while the app runs.
template <class T, class Fazer>
const T &naLingua(Fazer fazer) {
    // These statics exist once for each pair of T and Fazer, and every lambda has its own type, so
    // Medidas and Rotulos are cached apart. A change of language replaces the value in place, so a
    // result must not be kept for later.
    static std::string lingua;
    static std::optional<T> feito;
    if (const std::string &agora = nucleo::Idioma::atual().valor(); !feito || agora != lingua) {
        lingua = agora;
        feito.emplace(fazer());
    }
    return *feito;
}

const Medidas &medidas() {
    return naLingua<Medidas>([] {
        const Estilos &e = estilos();
        return Medidas{alturaDe(e.posicao),
                       alturaDe(e.nome),
                       alturaDe(e.detalhe),
                       alturaDe(e.editado),
                       tema::larguraTexto(e.posicao.fonte, QStringLiteral("00")) + 1,
                       tema::larguraTexto(e.editado.fonte, tq("EDITADO")) + 1};
    });
}

// The labels of a row.
struct Rotulos {
    QString carregar = tq("CARREGAR"), notas = tq("NOTAS"), naSetlist = tq("NA SETLIST"), tirar = tq("TIRAR"),
            sobrescrever = tq("SOBRESCREVER"), renomear = tq("RENOMEAR"), apagar = tq("APAGAR");
};

// A handful of labels for ten thousand rows: each measured once.
QSize tamanhoBotao(const QString &rotulo, const controles::Botao::Opcoes &o) {
    static QHash<QString, QSize> medidos;
    // The key is the label alone: a label must come with options that measure the same each time,
    // as the first size found is kept.
    auto it = medidos.constFind(rotulo);
    if (it == medidos.constEnd()) it = medidos.insert(rotulo, controles::Botao::tamanho(rotulo, o));
    return *it;
}

int alturaTopo(const VistaLinha &v) {
    const Medidas &m = medidas();
    // The light counts in every row, lit or not, so becoming the current program does not by
    // itself change the height. The position and the edited mark count only where they are shown.
    int h = std::max(m.nome + espacoTextos + m.detalhe, int(std::ceil(ladoLuz)));
    if (v.posicao >= 0) h = std::max(h, m.posicao);
    if (v.editado) h = std::max(h, m.editado);
    return h;
}

// Data is shown as typed, on one line.
QString umaLinha(const std::string &s) {
    QString r = ui::q(s);
    // Replaced one for one, so the length stays: "a\tb" becomes "a b", and a no-break space turns
    // into a plain one. The range test spares printable ASCII the slower isSpace call.
    for (QChar &c : r)
        if (c.unicode() <= ' ' || (c.unicode() >= 0x7f && c.isSpace())) c = QLatin1Char(' ');
    return r;
}

// The start of a text as wide as a line could show, cut with an ellipsis
// when the text goes on. A name of ten thousand characters is shaped only
// as far as a line could reach: what lies beyond never shows.
QString cortar(const QString &texto, const QFont &fonte, int largura) {
    QString inicio = texto;
    const QFontMetrics medidas(fonte);
    // Room for twice the average characters that fit, plus 8: a width of 300 at 6 per character
    // gives 108. The max keeps a font that reports zero from dividing by zero.
    qsizetype bastante = 2 * largura / std::max(1, medidas.averageCharWidth()) + 8;
    if (texto.size() > bastante) {
        // The last character kept would be the first half of a surrogate pair, so its second half
        // is taken along.
        if (texto.at(bastante - 1).isHighSurrogate()) ++bastante;
        inicio = texto.left(bastante);
        if (tema::larguraTextoExata(fonte, inicio) <= largura) inicio = texto;  // narrow characters: all of it
    }
    // The width is rounded: strictly less surely fits.
    if (inicio.size() == texto.size() && tema::larguraTexto(fonte, texto) < largura) return texto;
    // If only a start was kept, it is already wider than the line, so elidedText has to cut it and
    // the ellipsis stands for the dropped rest too.
    return medidas.elidedText(inicio, Qt::ElideRight, std::max(0, largura));
}

// Rows whose line and buttons measure the same share one layout at any
// width: ten thousand rows come in a handful of forms, each laid out once
// per width for all of them.
struct Forma {
    // topo and tamanhos identify the form and stay fixed once it is in the table; the fields after
    // them are caches by width.
    int topo;
    std::vector<QSize> tamanhos;
    std::unordered_map<int, int> alturas;  // by width
    // The boxes are kept for one width at a time; -1 means none have been worked out yet.
    int largura = -1;                      // of the boxes
    std::vector<QRect> caixas;

    // The buttons wrap onto further lines, each at its own width, never wider than the row.
    int dispor(int larguraLinha, std::vector<QRect> *r) const {
        // direita is the first pixel past the usable area: a row 200 wide gives 8 and 192.
        const int esquerda = margem.left(), direita = larguraLinha - margem.right();
        int y = margem.top() + topo + espacoBotoes;
        int x = esquerda, alturaDaLinha = 0;
        for (QSize s : tamanhos) {
            // A button too wide for the row is narrowed to it, and keeps at least one pixel in a
            // row narrower than its margins.
            s.setWidth(std::min(s.width(), std::max(1, direita - esquerda)));
            // Testing x first keeps a button that opens a line from wrapping again and leaving an
            // empty line above. In a row 200 wide, buttons of 80 and 70 start at 8 and 93; a third
            // of 60 would end at 228, past 192, so it drops to the next line.
            if (x > esquerda && x + s.width() > direita) {
                x = esquerda;
                y += alturaDaLinha + espacoFluxo;
                alturaDaLinha = 0;
            }
            // altura passes null because it needs only the sum, not the boxes.
            if (r) r->emplace_back(QPoint(x, y), s);
            x += s.width() + espacoFluxo;
            alturaDaLinha = std::max(alturaDaLinha, s.height());
        }
        return y + alturaDaLinha + margem.bottom();
    }
    int altura(int larguraLinha) {
        constexpr std::size_t limite = 64;  // widths come and go as a window is resized
        if (const auto it = alturas.find(larguraLinha); it != alturas.end()) return it->second;
        // Emptying the whole cache bounds its memory; a width that was dropped is simply measured
        // again.
        if (alturas.size() >= limite) alturas.clear();
        return alturas.emplace(larguraLinha, dispor(larguraLinha, nullptr)).first->second;
    }
    // The reference is good only until a row of this form asks for another width, or a new form
    // makes the table grow and move.
    const std::vector<QRect> &caixasEm(int larguraLinha) {
        if (larguraLinha != largura) {
            caixas.clear();
            dispor(larguraLinha, &caixas);
            largura = larguraLinha;
        }
        return caixas;
    }
};

std::vector<Forma> &formas() {
    static std::vector<Forma> f;
    return f;
}

// Rows hold an index, not a pointer, because the vector moves its forms as it grows. Forms are
// never removed, so an index stays valid for the life of its row. The search is linear since few
// forms are expected.
int formaDe(int topo, std::vector<QSize> tamanhos) {
    std::vector<Forma> &f = formas();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i].topo == topo && f[i].tamanhos == tamanhos) return int(i);
    f.push_back({topo, std::move(tamanhos), {}, -1, {}});
    return int(f.size()) - 1;
}

}  // namespace

// The view decides the buttons: a factory program in the programs panel gets four, a user program
// seven and a setlist row six. Their order matters, because a button's index is also the index of
// its box and the number itemEm returns.
LinhaPrograma::LinhaPrograma(VistaLinha vista) : vista_(std::move(vista)) {
    const Rotulos &r = naLingua<Rotulos>([] { return Rotulos{}; });
    const auto botao = [this](Acao a, QString rotulo, bool ativo, const controles::Botao::Opcoes &o,
                              bool comAcao = true) {
        botoes_.push_back({a, std::move(rotulo), ativo, comAcao, &o});
    };
    // Read from the member: the parameter has already been moved from.
    const VistaLinha &v = vista_;
    botao(Acao::carregar, r.carregar, v.atual, ciano);
    botao(Acao::notas, r.notas, v.notas, notas);
    // The dot makes this another label, measured on its own, so such a row may have a different
    // form.
    botao(Acao::midiOut, v.midiOut ? QStringLiteral("MIDI OUT ●") : QStringLiteral("MIDI OUT"), v.midiOut, midiOut);
    if (v.posicao < 0) {
        botao(Acao::setlist, v.naSetlist ? r.naSetlist : QStringLiteral("+ SETLIST"), v.naSetlist, ambar);
    } else {
        // An arrow that cannot move the row keeps its place and is painted without an action;
        // tocar ignores it.
        botao(Acao::subir, QStringLiteral("▲"), false, ciano, v.sobe);
        botao(Acao::descer, QStringLiteral("▼"), false, ciano, v.desce);
        botao(Acao::tirar, r.tirar, false, ciano);
    }
    if (v.posicao < 0 && !v.fabrica) {
        botao(Acao::sobrescrever, r.sobrescrever, false, ciano);
        botao(Acao::renomear, r.renomear, false, ciano);
        botao(Acao::apagar, r.apagar, false, ciano);
    }
    std::vector<QSize> tamanhos;
    tamanhos.reserve(botoes_.size());
    for (const BotaoLinha &b : botoes_) tamanhos.push_back(tamanhoBotao(b.rotulo, *b.opcoes));
    forma_ = formaDe(alturaTopo(vista_), std::move(tamanhos));
}

const QString &LinhaPrograma::nome() const {
    // Kept without ever being refreshed, because vista_ does not change within a row; a new view
    // means a new LinhaPrograma.
    if (!nome_) nome_ = umaLinha(vista_.nome);
    return *nome_;
}

const QString &LinhaPrograma::detalhe() const {
    if (!detalhe_) detalhe_ = umaLinha(vista_.detalhe);
    return *detalhe_;
}

QString LinhaPrograma::posicao() const {
    // Positions count from zero inside and from one on screen: 0 shows as "01" and 9 as "10".
    return vista_.posicao < 0 ? QString() : QStringLiteral("%1").arg(vista_.posicao + 1, 2, 10, QLatin1Char('0'));
}

int LinhaPrograma::altura(int largura) const { return formas()[std::size_t(forma_)].altura(largura); }

QRect LinhaPrograma::toque(int largura) const {
    // The same rectangle places the painted line and takes its taps. The buttons start
    // espacoBotoes below it, so the two never overlap.
    return {margem.left(), margem.top(), std::max(0, largura - margem.left() - margem.right()),
            formas()[std::size_t(forma_)].topo};
}

const std::vector<QRect> &LinhaPrograma::caixas(int largura) const {
    return formas()[std::size_t(forma_)].caixasEm(largura);
}

const QString &LinhaPrograma::cortado(int qual, const QString &texto, const QFont &fonte, int largura) const {
    // Only the width is compared, so each slot must always get the same text and font: 0 is the
    // name, 1 the detail. The initial -1 forces the first cut, as pintar never passes a negative
    // width.
    if (largurasCortes_[qual] != largura) {
        largurasCortes_[qual] = largura;
        cortes_[qual] = cortar(texto, fonte, largura);
    }
    return cortes_[qual];
}

void LinhaPrograma::pintar(QPainter &p, const QRect &caixa) const {
    const Estilos &e = estilos();
    const Medidas &m = medidas();
    const VistaLinha &v = vista_;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgba(v.atual ? tema::contorno : tema::elevado));
    p.setPen(v.atual ? QPen(QColor::fromRgba(tema::ciano), 1) : Qt::NoPen);
    // Moved in by half a pixel, so the one-pixel outline covers whole pixels instead of blurring
    // over two.
    p.drawRoundedRect(QRectF(caixa).adjusted(0.5, 0.5, -0.5, -0.5), raio, raio);

    const QRect topo = toque(caixa.width()).translated(caixa.topLeft());
    const auto texto = [&p](const QRect &r, const tema::Estilo &estilo, const QString &s, QColor cor) {
        p.setFont(estilo.fonte);
        p.setPen(cor);
        tema::desenharLinha(p, QRectF(r), Qt::AlignLeft | Qt::AlignVCenter, s);
    };
    // QRect::right is the last pixel inside, hence the +1. The position takes its room from the
    // left, the light and the edited mark from the right, and the name and detail get what remains
    // between.
    int esquerda = topo.left(), direita = topo.right() + 1;
    if (v.posicao >= 0) {
        texto(QRect(esquerda, topo.top(), m.larguraPosicao, topo.height()), e.posicao, posicao(), e.posicao.cor);
        esquerda += m.larguraPosicao + espacoTopo;
    }
    if (v.atual) {
        // In a row 300 wide direita starts at 292: the light sits at 284, and what comes next must
        // end at 276.
        direita -= int(ladoLuz);
        const QPointF origem(direita, topo.top() + (topo.height() - ladoLuz) / 2);
        controles::Led::pintar(p, origem, ladoLuz, v.editado ? tema::vermelho : tema::ciano, true);
        direita -= espacoTopo;
    }
    if (v.editado) {
        direita -= m.larguraEditado;
        texto(QRect(direita, topo.top(), m.larguraEditado, topo.height()), e.editado, tq("EDITADO"), e.editado.cor);
        direita -= espacoTopo;
    }
    const int largura = std::max(0, direita - esquerda);
    const int yTextos = topo.top() + (topo.height() - m.nome - espacoTextos - m.detalhe) / 2;
    texto(QRect(esquerda, yTextos, largura, m.nome), e.nome, cortado(0, nome(), e.nome.fonte, largura),
          QColor::fromRgba(v.atual ? tema::ciano : tema::texto));
    texto(QRect(esquerda, yTextos + m.nome + espacoTextos, largura, m.detalhe), e.detalhe,
          cortado(1, detalhe(), e.detalhe.fonte, largura), e.detalhe.cor);

    const std::vector<QRect> &lugares = caixas(caixa.width());
    for (std::size_t i = 0; i < botoes_.size(); ++i) {
        const BotaoLinha &b = botoes_[i];
        const QRectF r = QRectF(lugares[i].translated(caixa.topLeft()));
        const double nivel = b.ativo ? 1 : 0;
        // The glow is painted first so that the body lies on top of it.
        controles::Botao::pintarBrilho(p, r, *b.opcoes, nivel);
        controles::Botao::pintarCorpo(p, r, b.rotulo, b.ativo, b.comAcao, *b.opcoes, nivel);
    }
}

ListaProgramas::ListaProgramas(QWidget *parent) : ui::ListaPintada(parent) {
    auto *g = new ui::Gestos(this);
    // The tap callback carries no position, so the press point is remembered and the tap counts
    // for whatever was under it.
    g->aoPressionar = [this](QPointF p) { pressao_ = p.toPoint(); };
    g->aoTocar = [this] { tocar(pressao_); };
    registrarAcessivel();
}

void ListaProgramas::definir(const std::vector<VistaLinha> &vistas) {
    // A new current program changes two rows of ten thousand: the others keep
    // their measures. Most rows stand where they stood; the others are looked
    // up by id, once a row is not where it was.
    std::vector<bool> usadas(linhas_.size());
    // Filled at the first row that is not in its old place, so an unchanged list never pays for
    // it. A multimap, since one id may stand on several rows.
    std::unordered_multimap<std::string, std::size_t> porId;
    bool indexadas = false;
    const auto procurar = [&](const VistaLinha &v) -> std::optional<std::size_t> {
        if (!indexadas) {
            indexadas = true;
            for (std::size_t i = 0; i < linhas_.size(); ++i)
                if (!usadas[i]) porId.emplace(linhas_[i].vista().id, i);
        }
        const auto [de, ate] = porId.equal_range(v.id);
        // The index may hold rows taken after it was built, so usadas is tested again, and before
        // the row is read, as a taken row has been moved from. The whole view must match, not just
        // the id.
        const auto velha =
            std::find_if(de, ate, [&](const auto &a) { return !usadas[a.second] && linhas_[a.second].vista() == v; });
        return velha == ate ? std::nullopt : std::optional(velha->second);
    };
    std::vector<LinhaPrograma> novas;
    novas.reserve(vistas.size());
    bool iguais = vistas.size() == linhas_.size();
    for (std::size_t i = 0; i < vistas.size(); ++i) {
        const VistaLinha &v = vistas[i];
        std::optional<std::size_t> velha;
        // Going from A, B, C to B, A, C: B is found by id at 1, A by id at 0 because place 1 is
        // already taken, and C matches where it stands.
        const bool aqui = i < linhas_.size() && !usadas[i];
        // A row with the same id but other content skips the search and is made anew.
        if (aqui && linhas_[i].vista() == v)
            velha = i;
        else if (!aqui || linhas_[i].vista().id != v.id)
            velha = procurar(v);
        // An empty velha never equals i, so a remade row clears this as surely as a moved one.
        iguais &= velha == i;
        if (velha) {
            usadas[*velha] = true;
            novas.push_back(std::move(linhas_[*velha]));
        } else {
            novas.emplace_back(v);
        }
    }
    linhas_ = std::move(novas);
    // When every row matched in place the layout still holds, and nothing is announced.
    if (!iguais) mudou();
}

void ListaProgramas::marcarAtual(const std::string &id, bool editado) {
    bool trocou = false;
    for (LinhaPrograma &l : linhas_) {
        const bool atual = l.vista().id == id;
        // A row that was not current and still is not stays untouched, and so does the current one
        // if its edited state is the same. Moving from one program to another remakes the rows of
        // those two ids.
        if (atual == l.vista().atual && (!atual || editado == l.vista().editado)) continue;
        // The row is replaced rather than altered because its height and form are fixed when it is
        // built, and the edited mark can change both.
        VistaLinha v = l.vista();
        v.atual = atual;
        v.editado = atual && editado;
        l = LinhaPrograma(std::move(v));
        trocou = true;
    }
    if (trocou) mudou();
}

void ListaProgramas::mudou() {
    avisarAcessivel(this);
    linhasMudaram();
}

int ListaProgramas::alturaEm(int largura, std::vector<int> *topos) const {
    // Each form's height is asked for once per call and reused for its other rows. Measuring adds
    // no forms, so the indices stay within this vector.
    std::vector<int> porForma(formas().size(), -1);
    int y = 0;
    for (const LinhaPrograma &l : linhas_) {
        if (topos) topos->push_back(y);
        int &h = porForma[std::size_t(l.forma())];
        if (h < 0) h = l.altura(largura);
        y += h + espacoLinhas;
    }
    // The gap after the last row is taken off: three rows of 60 have tops 0, 66 and 132, and the
    // total is 192, not 198.
    return std::max(0, y - (linhas_.empty() ? 0 : espacoLinhas));
}

int ListaProgramas::dispor(int largura) const {
    // Unlike medir, which only measures, this refills the tops that painting and hit testing
    // search.
    topos_.clear();
    topos_.reserve(linhas_.size());
    return alturaEm(largura, &topos_);
}

int ListaProgramas::linhaEm(int y) const {
    // Finds the last top at or above y by binary search. With tops 0, 66 and 132, y = 70 gives row
    // 1; y = 63 gives row 0 though it lies in the gap below it, so callers still check the boxes.
    // A negative y or an empty list gives -1.
    const auto it = std::upper_bound(topos_.begin(), topos_.end(), y);
    return it == topos_.begin() ? -1 : int(it - topos_.begin()) - 1;
}

void ListaProgramas::paintEvent(QPaintEvent *evento) {
    arranjar();
    QPainter p(this);
    const QRect area = evento->rect();
    // Starts at the row under the top of the exposed area and stops at the first one below it, so
    // the cost follows what is visible, not the length of the list.
    for (int i = std::max(linhaEm(area.top()), 0); i < int(linhas_.size()); ++i) {
        const int y = topos_[std::size_t(i)];
        if (y > area.bottom()) break;
        linhas_[std::size_t(i)].pintar(p, caixaDaLinha(std::size_t(i)));
    }
}

void ListaProgramas::tocar(QPoint ponto) {
    const auto item = itemEm(ponto);
    if (!item) return;
    const LinhaPrograma &l = linhas_[item->first];
    // A negative button index means the line itself, which loads the program.
    if (item->second < 0)
        acionar(item->first, Acao::carregar);
    else if (const auto &b = l.botoes()[std::size_t(item->second)]; b.comAcao)
        acionar(item->first, b.acao);
}

void ListaProgramas::acionar(std::size_t i, Acao acao) {
    // Copied: the action may rebuild the rows.
    if (i < linhas_.size() && aoAgir) aoAgir(VistaLinha(linhas_[i].vista()), acao);
}

std::optional<std::pair<std::size_t, int>> ListaProgramas::itemEm(QPoint ponto) const {
    arranjar();
    const int i = linhaEm(ponto.y());
    if (i < 0) return std::nullopt;
    const LinhaPrograma &l = linhas_[std::size_t(i)];
    // Only y is shifted, because rows start at the widget's left edge; the boxes are relative to
    // their row.
    const QPoint dentro = ponto - QPoint(0, topos_[std::size_t(i)]);
    const std::vector<QRect> &caixas = l.caixas(larguraArranjada());
    for (std::size_t b = 0; b < caixas.size(); ++b)
        if (caixas[b].contains(dentro)) return std::pair(std::size_t(i), int(b));
    if (l.toque(larguraArranjada()).contains(dentro)) return std::pair(std::size_t(i), -1);
    return std::nullopt;
}

QRect ListaProgramas::caixaDaLinha(std::size_t i) const {
    const int altura = arranjar();
    if (i >= linhas_.size()) return {};
    // A row ends one gap before the next top; the last has no next, so it ends at the full height
    // arranjar returned.
    const int fim = i + 1 < topos_.size() ? topos_[i + 1] - espacoLinhas : altura;
    return {0, topos_[i], larguraArranjada(), fim - topos_[i]};
}

QRect ListaProgramas::caixaDoToque(std::size_t i) const {
    const QRect linha = caixaDaLinha(i);
    // The null rectangle marks an index past the end, so linhas_ is not read with it.
    return linha.isNull() ? QRect() : linhas_[i].toque(linha.width()).translated(linha.topLeft());
}

QRect ListaProgramas::caixaDoBotao(std::size_t i, const QString &rotulo) const {
    const QRect linha = caixaDaLinha(i);
    if (linha.isNull()) return {};
    const auto &botoes = linhas_[i].botoes();
    for (std::size_t b = 0; b < botoes.size(); ++b)
        if (botoes[b].rotulo == rotulo) return caixaDoBotao(i, b);
    return {};
}

QRect ListaProgramas::caixaDoBotao(std::size_t i, std::size_t botao) const {
    const QRect linha = caixaDaLinha(i);
    if (linha.isNull() || botao >= linhas_[i].botoes().size()) return {};
    return linhas_[i].caixas(linha.width())[botao].translated(linha.topLeft());
}

}  // namespace programas
