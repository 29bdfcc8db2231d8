/*
 * Builds the stage page's summary bar and its notes strip, and paints the frames, the badge and
 * the key zones by hand. The widgets fill themselves from the shared state and hand the same
 * refresh to ui::ligar for later changes, so a tap on a tile writes to the state, or opens a menu
 * or dialog, and the display follows from there. On resize the bar picks one of three forms from
 * its width. A change of form rebuilds the layouts alone; the tiles and their links to the state
 * stay.
 */
#include "ui/palco/resumo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/botao.h"
#include "ui/controles/grupo.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"
#include "ui/tema/brilho.h"

namespace palco {
namespace {

using nucleo::idioma::t;
using ui::q;

// alturaBarraZonas serves twice for the same strip: the layout of BarraZonas reserves that height
// and zonas() computes the painted rectangles from it.
constexpr int margem = 12, espaco = 8, alturaPeca = 42, alturaBarraZonas = 14;
// abrirMenuRoda pairs these keys with its labels by index, so a change of order has to be made in
// both places.
constexpr std::array<const char *, 3> chavesRoda{"wheel.cutoff", "wheel.reverb", "wheel.vibrato"};
constexpr QRgb fundoPeca = tema::elevado;

// A tile of the summary bar: a rounded box around its content, tappable when given an action.
class Peca final : public QWidget {
public:
    // Without an action the tile gets neither the hand cursor nor a gesture handler. The layout
    // makes the tile the parent of conteudo, which is then deleted with it.
    Peca(QWidget *conteudo, std::function<void()> aoTocar = {}) {
        setMinimumHeight(alturaPeca);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(10, 6, 10, 6);
        l->addWidget(conteudo);
        if (!aoTocar) return;
        setCursor(Qt::PointingHandCursor);
        auto *g = new ui::Gestos(this);
        g->aoTocar = std::move(aoTocar);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(tema::contorno), 1));
        p.setBrush(QColor::fromRgba(fundoPeca));
        // The half-pixel inset centres the 1 px pen on whole pixels: in a tile 100 wide the
        // outline runs from 0.5 to 99.5, so the stroke fills the first and last pixel columns and
        // is not cut off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
};

// The row has no parent yet. The caller must add it to another layout, which then owns it.
QHBoxLayout *linha(int espacamento = espaco) {
    auto *l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(espacamento);
    return l;
}

// The red "PRO ENGINE" badge with its glow.
class SeloPro final : public QWidget {
public:
    SeloPro() {
        // The text gets 6 px on either side and the 16 px high box gets 4 px all round for the
        // glow, which makes the widget 24 px high. Measuring and painting share fonte() and
        // texto(), so the box fits what is drawn.
        setFixedSize(QFontMetrics(fonte()).horizontalAdvance(texto()) + 12 + 2 * margemBrilho, 16 + 2 * margemBrilho);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF caixa = QRectF(rect()).adjusted(margemBrilho, margemBrilho, -margemBrilho, -margemBrilho);
        // The shadow goes first so that the box covers its middle. It has to fit in the margin
        // around caixa, as painting is clipped to the widget.
        tema::pintarSombras(p, caixa.topLeft(), {.tamanho = caixa.size(), .raio = 2},
                            tema::brilho(tema::vermelho, 0.35));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::vermelho));
        p.drawRoundedRect(caixa, 2, 2);
        p.setFont(fonte());
        p.setPen(QColor::fromRgba(tema::textoVermelho));
        tema::desenharTexto(p, caixa, Qt::AlignCenter, texto());
    }

private:
    static constexpr int margemBrilho = 4;
    static QFont fonte() { return tema::fonteMono(8.5, 800); }
    static QString texto() { return QStringLiteral("PRO ENGINE"); }
};

}  // namespace

// ---- Screw head ----

Parafuso::Parafuso(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }

// Two discs around the centre (5, 5): the smaller one, 6 px across, leaves a grey ring 2 px wide.
void Parafuso::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF5C5D62));
    p.drawEllipse(QRectF(0, 0, 10, 10));
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawEllipse(QRectF(2, 2, 6, 6));
}

// ---- Key zones ----

BarraZonas::BarraZonas(QWidget *parent)
    : QWidget(parent),
      split_(new controles::TextoLinha({}, tema::rot(tema::ambar), Qt::AlignRight | Qt::AlignVCenter)) {
    auto *topo = linha();
    topo->addWidget(new controles::TextoLinha(QStringLiteral("KEY ZONE SPLIT"), tema::rot()), 1);
    topo->addWidget(split_);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(10, 6, 10, 6);
    coluna->setSpacing(4);
    coluna->addLayout(topo);
    // The bar is not a widget, so this gap keeps the layout clear of the strip that paintEvent
    // fills.
    coluna->addSpacing(alturaBarraZonas);
    setMinimumHeight(alturaPeca);
    nucleo::Estado &e = ui::estado();
    auto *l = ui::ligar(this, {&e.n("split.1"), &e.n("split.2")}, [this, &e] {
        split_->definirTexto(q(textoSplit(e.v("split.1"), e.v("split.2"))));
        update();
    });
    // Each engine adds four keys to the same link, because the cells drawn depend on the engines'
    // switches and zone flags as well as on the split points.
    for (const tema::Motor &m : tema::motores)
        for (const char *s : {".on", ".zlo", ".zmid", ".zhi"}) l->seguir(e.n(std::string(m.palavra) + s));
    split_->definirTexto(q(textoSplit(e.v("split.1"), e.v("split.2"))));
}

// Shares the width among the zones in proportion to their weights, after taking off the two 2 px
// gaps. In a widget 224 wide the bar has 204 and util is 200; weights of 1, 2 and 1 then give
// widths of 50, 100 and 50, starting at 10, 62 and 164. The last one ends at 214, the bar's right
// edge. The weights must not add up to zero, since their sum is the divisor.
std::array<QRectF, 3> BarraZonas::zonas() const {
    const nucleo::Estado &e = ui::estado();
    const std::array<int, 3> pesos = pesosZonas(e.v("split.1"), e.v("split.2"));
    const double total = pesos[0] + pesos[1] + pesos[2];
    const QRectF barra(10, height() - 6 - alturaBarraZonas, width() - 20, alturaBarraZonas);
    const double util = barra.width() - 2 * 2;
    std::array<QRectF, 3> r;
    double x = barra.left();
    for (std::size_t i = 0; i < 3; ++i) {
        const double w = util * pesos[i] / total;
        r[i] = QRectF(x, barra.top(), w, barra.height());
        x += w + 2;
    }
    return r;
}

void BarraZonas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(tema::contorno), 1));
    p.setBrush(QColor::fromRgba(fundoPeca));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const QFont fonte = tema::fonteMono(7.5, 700);
    p.setFont(fonte);
    const auto zonas = this->zonas();
    for (int z = 0; z < 3; ++z) {
        const QRectF r = zonas[std::size_t(z)];
        QPainterPath forma;
        forma.addRoundedRect(r, 2, 2);
        p.save();
        // The clip rounds the zone's corners, so the square cells filled inside need no shape of
        // their own. The save and restore around it keep it from cutting the next zone.
        p.setClipPath(forma);
        p.fillRect(r, QColor::fromRgba(tema::poco));
        const std::vector<int> motores = motoresDaZona(ui::estado(), z);
        if (motores.empty()) {
            p.setPen(QColor::fromRgba(tema::textoDesativado));
            tema::desenharTexto(p, r, Qt::AlignCenter, QStringLiteral("—"));
        }
        // Engines sounding in one zone share it equally: three of them in 90 px get 30 px each. An
        // empty zone skips the division, and the loop below then draws nothing over the dash.
        const double w = motores.empty() ? 0 : r.width() / double(motores.size());
        for (std::size_t i = 0; i < motores.size(); ++i) {
            // The list holds indexes into tema::motores, whose entry supplies the cell's fill,
            // text colour and tag.
            const tema::Motor &m = tema::motores[std::size_t(motores[i])];
            const QRectF celula(r.left() + double(i) * w, r.top(), w, r.height());
            p.fillRect(celula, QColor::fromRgba(m.cor));
            p.setPen(QColor::fromRgba(m.textoSobre));
            tema::desenharTexto(
                p, celula, Qt::AlignCenter | Qt::TextSingleLine,
                QFontMetricsF(fonte).elidedText(QString::fromLatin1(m.tag), Qt::ElideNone, celula.width()));
        }
        p.restore();
    }
}

// ---- Summary bar ----

Resumo::Resumo(QWidget *parent)
    : QWidget(parent),
      titulo_(new QWidget),
      status_(new controles::TextoLinha({}, tema::rot())),
      zonas_(new BarraZonas),
      roda_(new controles::TextoLinha({}, tema::mono(11, {.cor = tema::cianoClaro}))),
      marcaRoda_(new controles::TextoLinha({}, tema::mono(9, {.cor = tema::ambar, .peso = 700}))),
      ledTransicao_(new controles::Led(tema::ciano, false, 10)),
      transicao_(new controles::TextoLinha({}, tema::mono(11, {.cor = tema::cianoClaro}))),
      notas_(new controles::Botao({}, false)) {
    nucleo::Estado &e = ui::estado();

    auto *marca = linha(2);
    marca->addWidget(new Parafuso);
    marca->addWidget(new Parafuso);
    marca->addSpacing(6);
    marca->addWidget(new controles::Marca(14, -0.01));
    marca->addWidget(new SeloPro);
    marca->addStretch(1);
    auto *t1 = new QVBoxLayout(titulo_);
    t1->setContentsMargins(0, 0, 0, 0);
    t1->setSpacing(0);
    t1->addLayout(marca);
    t1->addWidget(status_);
    const auto refazerStatus = [this] {
        status_->definirTexto(q(linhaStatus(ui::motor().taxa(), ui::motor().medidores())));
    };
    // The direct call fills the label, which was created empty, without waiting for an engine
    // tick.
    refazerStatus();
    ui::ligar(status_, {&ui::motor().ticks()}, refazerStatus);

    // The zone bar paints its own tile frame, so it goes into the layout without a Peca around it.
    pecaZonas_ = zonas_;

    auto *roda = new QWidget;
    auto *r = new QVBoxLayout(roda);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(2);
    auto *r1 = linha(6);
    r1->addWidget(new controles::TextoLinha(QStringLiteral("WHEEL MORPH"), tema::rot()), 1);
    r1->addWidget(marcaRoda_);
    r->addLayout(r1);
    r->addWidget(roda_);
    pecaRoda_ = new Peca(roda, [this] { abrirMenuRoda(); });
    pecaRoda_->setToolTip(q(t("Destinos da roda de modulação")));
    const auto refazerRoda = [this, &e] { roda_->definirTexto(q(textoRoda(e))); };
    refazerRoda();
    ui::ligar(roda_, {&e.n(chavesRoda[0]), &e.n(chavesRoda[1]), &e.n(chavesRoda[2])}, refazerRoda);

    auto *transicao = new QWidget;
    auto *tr = new QVBoxLayout(transicao);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(2);
    auto *tr1 = linha(6);
    tr1->addWidget(ledTransicao_);
    tr1->addWidget(new controles::TextoLinha(QStringLiteral("TRANSITION BUFFER"), tema::rot()), 1);
    tr->addLayout(tr1);
    tr->addWidget(transicao_);
    // The tap writes just the setting. The LED, the text and its style are set in
    // refazerTransicao, which is linked to contadorCfg.
    pecaTransicao_ = new Peca(transicao, [&e] { e.cfg.definirBool("seamless", !e.cfg.booleano("seamless")); });
    const auto refazerTransicao = [this, &e] {
        const bool sem = e.cfg.booleano("seamless");
        ledTransicao_->definir(tema::ciano, sem);
        transicao_->definirTexto(sem ? QStringLiteral("ACTIVE NO-CUT") : q(t("CORTA AO TROCAR")));
        transicao_->definirEstilo(sem ? tema::mono(11, {.cor = tema::cianoClaro}) : tema::rot());
    };
    refazerTransicao();
    ui::ligar(transicao_, {&e.contadorCfg}, refazerTransicao);

    // The id is read at the tap and not when the bar is built, so the dialog opens on the program
    // that is current then.
    notas_->definirAcao([this, &e] { programas::dialogoNotas(this, e.presetAtual.valor()); });
    notas_->setObjectName(QStringLiteral("notas"));
    // An id without a preset hides the button. A preset without notes keeps it visible but unlit,
    // with the label that offers to add some.
    const auto refazerNotas = [this, &e] {
        const nucleo::Preset *p = e.preset(e.presetAtual.valor());
        notas_->setVisible(p != nullptr);
        const bool tem = p && !p->notas.empty();
        notas_->definirRotulo(q(tem ? t("NOTAS") : t("+ NOTAS DO SOM")));
        notas_->definirAtivo(tem);
    };
    // Lit as on the programs page: sand text on a grey fill.
    notas_->definirCores(tema::contorno, tema::ambarClaro);
    refazerNotas();
    // Both values are followed because editing the notes of the current program leaves presetAtual
    // unchanged.
    ui::ligar(notas_, {&e.presetAtual, &e.contadorCfg}, refazerNotas);

    // The bar itself is the parent of these five, so they survive when arranjar deletes the layout
    // that holds them.
    for (QWidget *w : {titulo_, pecaZonas_, pecaRoda_, pecaTransicao_, static_cast<QWidget *>(notas_)})
        w->setParent(this);
    // Width 0 gives a provisional form, so that the bar has a layout and a size hint before its
    // first resize.
    arranjar(formaResumo(0));
}

void Resumo::abrirMenuRoda() {
    auto *menu = new QMenu(this);
    // Each tap makes a new menu, so the check marks are read from the state afresh; closing the
    // menu frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(q(t("Destinos da roda de modulação")));
    const std::array<std::string, 3> rotulos{t("Filtro do synth (LP cutoff)"), t("Mandada de reverb"), "Vibrato"};
    for (std::size_t i = 0; i < rotulos.size(); ++i) {
        QAction *a = menu->addAction(q(rotulos[i]));
        a->setCheckable(true);
        a->setChecked(ui::estado().on(chavesRoda[i]));
        connect(a, &QAction::triggered, this, [i] { ui::estado().alternar(chavesRoda[i]); });
    }
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    // popup returns at once, which is why the menu lives on the heap. It opens at the tile's lower
    // left corner.
    menu->popup(pecaRoda_->mapToGlobal(QPoint(0, pecaRoda_->height())));
}

void Resumo::resizeEvent(QResizeEvent *) {
    // The form is chosen from the width inside the side margins: a bar 600 wide asks for 576.
    // Resizes that stay within one form keep the present layout.
    const FormaResumo f = formaResumo(width() - 2 * margem);
    if (f != forma_ || !arranjado_) arranjar(f);
}

void Resumo::arranjar(FormaResumo forma) {
    forma_ = forma;
    arranjado_ = true;
    // A widget accepts no second layout while it still has one, so the old one must go before the
    // new grid is made. Its nested rows go with it, but not the widgets.
    delete layout();
    const bool compacta = forma == FormaResumo::tresLinhas;
    marcaRoda_->definirTexto(compacta ? QStringLiteral("▾") : QStringLiteral("ASSIGN"));
    roda_->definirEstilo(tema::mono(compacta ? 10 : 11, {.cor = tema::cianoClaro}));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(margem, margem, margem, margem);
    g->setHorizontalSpacing(espaco);
    g->setVerticalSpacing(espaco);
    switch (forma) {
    case FormaResumo::umaLinha: {
        auto *l = linha();
        l->addWidget(titulo_);
        // The row's own spacing of 8 applies as well, so these 6 px make a gap of 14 after the
        // title.
        l->addSpacing(14 - espaco);
        // The stretch factors share what the title and the notes button leave: of 600 px, about
        // 250, 200 and 150, as far as minimum widths allow.
        l->addWidget(pecaZonas_, 5);
        l->addWidget(pecaRoda_, 4);
        l->addWidget(pecaTransicao_, 3);
        l->addWidget(notas_);
        g->addLayout(l, 0, 0);
        break;
    }
    case FormaResumo::duasLinhas:
    case FormaResumo::tresLinhas: {
        auto *l1 = linha();
        l1->addWidget(titulo_, 1);
        l1->addWidget(notas_, 0, Qt::AlignTop);
        g->addLayout(l1, 0, 0);
        if (forma == FormaResumo::duasLinhas) {
            auto *l2 = linha();
            l2->addWidget(pecaZonas_, 5);
            l2->addWidget(pecaRoda_, 4);
            l2->addWidget(pecaTransicao_, 3);
            g->addLayout(l2, 1, 0);
        } else {
            // In the narrowest form the zones take a full row, and the other two tiles split the
            // next one 11 to 9.
            g->addWidget(pecaZonas_, 1, 0);
            auto *l3 = linha();
            l3->addWidget(pecaRoda_, 11);
            l3->addWidget(pecaTransicao_, 9);
            g->addLayout(l3, 2, 0);
        }
        break;
    }
    }
    // A different number of rows changes the height the bar needs, so the parent layout has to ask
    // for it again.
    updateGeometry();
}

void Resumo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(tema::visor));
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(tema::contorno));
}

// ---- Notes strip ----

NotasPalco::NotasPalco(QWidget *parent)
    : QWidget(parent), texto_(controles::paragrafo({}, tema::mono(20, {.cor = tema::ambarClaro, .peso = 700}))) {
    auto *conteudo = new QWidget;
    auto *l = new QHBoxLayout(conteudo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    l->addWidget(new controles::TextoLinha(q(t("NOTAS")), tema::rot(tema::ambar)), 0, Qt::AlignTop);
    l->addWidget(texto_, 1);
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(margem, margem, margem, 0);
    fora->addWidget(new controles::Oled(conteudo));
    setCursor(Qt::PointingHandCursor);
    nucleo::Estado &e = ui::estado();
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this, &e] { programas::dialogoNotas(this, e.presetAtual.valor()); };
    // The strip takes part in the page only while the current preset exists and has notes. The
    // text is left alone when hiding, so a hidden strip may still hold an earlier program's notes.
    const auto refazer = [this, &e] {
        const nucleo::Preset *p = e.preset(e.presetAtual.valor());
        const bool mostrar = p && !p->notas.empty();
        setVisible(mostrar);
        if (mostrar) texto_->setText(q(p->notas));
    };
    refazer();
    ui::ligar(this, {&e.presetAtual, &e.contadorCfg}, refazer);
}

}  // namespace palco
