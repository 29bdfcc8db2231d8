/*
 * Draws the pad's strip: a tappable part with key, voicing and timbre, and a switch beside it.
 * Painting reads ui::pad() each time, so no copy of its state can fall behind. BarraPad holds the
 * only binding; FaixaPad has none and depends on refazer to be repainted. The widths that FaixaPad
 * reports and the positions it paints at come from the same helpers and gaps, and have to change
 * together.
 */
#include "ui/pad/barra_pad.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/motor/pad.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/pad/chave_pad.h"
#include "ui/pad/icones_pad.h"
#include "ui/pad/painel_pad.h"
#include "ui/tema/tema.h"

namespace pad {

namespace {

using nucleo::idioma::t;
using ui::q;

constexpr int iconeAjustes = 16;
constexpr int larguraMinimaTom = 40;
const QMargins margemTom{7, 2, 7, 2};

// On and off differ only in colour, here and in estiloTom, so a width measured with true holds for
// both.
tema::Estilo estiloPad(bool ligado) {
    return tema::mono(10.5, {.cor = ligado ? tema::cianoClaro : tema::textoSecundario, .peso = 700});
}
tema::Estilo estiloTom(bool ligado) {
    return tema::mono(15, {.cor = ligado ? tema::ambar : tema::ambarClaro, .peso = 700});
}

const QString palavraPad = QStringLiteral("PAD");

// Where the key's box begins, and how wide it is for a key's name.
int inicioTom() { return FaixaPad::icone + 6 + tema::larguraLinha(palavraPad, estiloPad(true)) + 10; }
// The box has a least width: a name 18 wide needs 18 + 14 = 32 and gets 40, while one 30 wide gets
// 44.
int larguraTom(const QString &nome) {
    return std::max(larguraMinimaTom, tema::larguraLinha(nome, estiloTom(true)) + margemTom.left() + margemTom.right());
}

}  // namespace

// Text and colour are chosen apart: an error wins the colour even while loading, but the text
// still says that it is loading.
LinhaTimbre linhaTimbre(const nucleo::SlotInfo &s) {
    const QString texto = (s.carregando ? q(t("carregando {0}…", {s.nome})) : q(s.nome)).toUpper();
    const QRgb cor = s.erro ? tema::vermelhoErro : s.carregando ? tema::ambar : tema::textoSecundario;
    return {texto, cor};
}

// Any voice other than kVozNona reads as 1 · 5 · 8.
QString rotuloVoz(const std::string &voz) {
    return voz == nucleo::Pad::kVozNona ? QStringLiteral("1 · 5 · 9") : QStringLiteral("1 · 5 · 8");
}

// ---- The tappable part ----

FaixaPad::FaixaPad(QWidget *parent) : QWidget(parent) {
    ui::comoBotao(this);
    setAccessibleName(q(t("Pad infinito: toque para escolher o tom e o timbre")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    // A tap opens the panel and does not turn the pad on or off; that is left to the switch in
    // BarraPad.
    g->aoTocar = [this] { abrirPad(this); };
}

// Adds up what paintEvent lays out from left to right, gaps included: 8 after the box, 10 after
// the voicing, 6 before the icon. The timbre's name is left out because it lives on the spare
// width.
int FaixaPad::larguraFixa() const {
    const nucleo::Pad &pad = ui::pad();
    return inicioTom() + larguraTom(q(pad.nomeTom())) + 8 + tema::larguraLinha(rotuloVoz(pad.voz()), tema::rot()) + 10 +
           6 + iconeAjustes;
}

// The line height is rounded up before the margins are added: 19.8 becomes 20, and the box is 24
// high, centred in the widget.
QRectF FaixaPad::caixaTom() const {
    const double altura = std::ceil(estiloTom(true).alturaLinha) + margemTom.top() + margemTom.bottom();
    return {double(inicioTom()), (height() - altura) / 2, double(larguraTom(q(ui::pad().nomeTom()))), altura};
}

// Asks for 160 more than the least width, for the timbre's name. The 8 taken off the height are
// the bar's margins, 4 above and 4 below.
QSize FaixaPad::sizeHint() const { return {larguraFixa() + 160, BarraPad::altura - 8}; }
QSize FaixaPad::minimumSizeHint() const { return {larguraFixa(), BarraPad::altura - 8}; }

void FaixaPad::paintEvent(QPaintEvent *) {
    const nucleo::Pad &pad = ui::pad();
    const bool ligado = pad.ligado();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double meio = height() / 2.0;
    // Cuts a text that is too long with an ellipsis, so it cannot run into what stands to its
    // right.
    const auto texto = [&](double x, double largura, const QString &s, const tema::Estilo &e) {
        p.setFont(e.fonte);
        p.setPen(e.cor);
        tema::desenharTexto(p, QRectF(x, 0, largura, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            QFontMetrics(e.fonte).elidedText(s, Qt::ElideRight, int(largura)));
    };

    pintarInfinito(p, QRectF(0, meio - icone / 2.0, icone, icone),
                   QColor::fromRgba(ligado ? tema::ciano : tema::textoRotulo));
    // One pixel over the measured width, so rounding does not cut a word that just fits.
    texto(icone + 6, tema::larguraLinha(palavraPad, estiloPad(ligado)) + 1, palavraPad, estiloPad(ligado));

    const QRectF caixa = caixaTom();
    p.setPen(QPen(QColor::fromRgba(ligado ? tema::ambar : tema::contorno), 1));
    p.setBrush(QColor::fromRgba(tema::visor));
    p.drawRoundedRect(caixa.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setFont(estiloTom(ligado).fonte);
    p.setPen(estiloTom(ligado).cor);
    tema::desenharTexto(p, caixa, Qt::AlignCenter, q(pad.nomeTom()));
    double x = caixa.right() + 8;

    const QString voz = rotuloVoz(pad.voz());
    const int larguraVoz = tema::larguraLinha(voz, tema::rot());
    texto(x, larguraVoz + 1, voz, tema::rot(tema::textoSecundario));
    x += larguraVoz + 10;

    const LinhaTimbre linha = linhaTimbre(pad.timbre.valor());
    const double fimLinha = width() - iconeAjustes - 6;
    // At the least width this space is exactly 0 and the timbre is not drawn; wider, it gets all
    // that is left before the icon.
    if (fimLinha > x) texto(x, fimLinha - x, linha.texto, tema::rot(linha.cor));
    pintarAjustes(p, QRectF(width() - iconeAjustes, meio - iconeAjustes / 2.0, iconeAjustes, iconeAjustes),
                  QColor::fromRgba(tema::textoRotulo));
}

// ---- The strip ----

BarraPad::BarraPad(QWidget *parent)
    : QWidget(parent),
      faixa_(new FaixaPad),
      chave_(new ChavePad(
          ui::pad().ligado(), [] { ui::pad().alternar(); }, false)) {
    setObjectName(QStringLiteral("barraPad"));
    setFixedHeight(altura);
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(8, 4, 8, 4);
    linha->setSpacing(8);
    // The stretch gives the spare width to the tappable part; the switch gets none of it.
    linha->addWidget(faixa_, 1);
    linha->addWidget(chave_);
    nucleo::Pad &pad = ui::pad();
    // The timbre has a holder of its own beside the pad's counter, so both are needed to catch
    // each change shown. No first call is made: the switch got its state when it was built.
    ui::ligar(this, {&pad.contadorPad, &pad.timbre}, [this] { refazer(); });
}

void BarraPad::refazer() {
    ++refeitas_;
    // The switch is set from the pad, so it also follows a change made elsewhere.
    chave_->definirLigado(ui::pad().ligado());
    faixa_->update();  // same size: a mono key name fits the box's least width
    update();          // the bottom line
}

void BarraPad::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(tema::superficie));
    QColor linha = QColor::fromRgba(ui::pad().ligado() ? tema::ciano : tema::contorno);
    // Half transparent over the surface just filled, so the fill has to come first.
    if (ui::pad().ligado()) linha.setAlphaF(0.5f);
    p.fillRect(QRect(0, height() - 1, width(), 1), linha);
}

}  // namespace pad
