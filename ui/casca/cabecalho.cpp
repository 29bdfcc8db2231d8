/*
 * Builds the header's two rows and implements the page row inside the second. The constructor
 * makes the pieces for all width classes once; definirClasse then only shows, hides or relabels
 * them, and definirApertado changes margins and heights. In the page row, size, painting and hit
 * test all take their rectangles from areaDaPagina, so they agree. A tap goes to
 * CascaState::irPara, and its mostrar signal brings the repaint.
 */
#include "ui/casca/cabecalho.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "nucleo/estado/estado.h"
#include "ui/base/encolhivel.h"
#include "ui/base/gestos.h"
#include "ui/base/servicos.h"
#include "ui/casca/botao_trava.h"
#include "ui/casca/casca_state.h"
#include "ui/casca/desenho.h"
#include "ui/casca/indicadores.h"
#include "ui/casca/seletor_preset.h"
#include "ui/casca/travavel.h"
#include "ui/controles/botao.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/bater_tempo.h"
#include "ui/tema/brilho.h"

namespace casca {

namespace {

// The red accent at the left edge, glowing.
class Acento final : public QWidget {
public:
    Acento() {
        setFixedSize(4, 28);
        new tema::Halo(this, casca::margemBrilho(), [this](QPainter &p) { pintar(p); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        pintar(p);
    }

private:
    void pintar(QPainter &p) const {
        casca::pintarCaixa(p, rect(), {.fundo = tema::vermelho, .brilho = tema::vermelho});
    }
};

QWidget *marca() {
    auto *w = new QWidget;
    auto *coluna = new QVBoxLayout(w);
    coluna->setContentsMargins(0, 0, 10, 0);
    coluna->setSpacing(0);
    // This stretch and the one at the end keep the two lines together in the middle, whatever
    // height the row gets.
    coluna->addStretch();
    coluna->addWidget(new controles::Marca(13, 0.04));
    coluna->addWidget(new controles::TextoLinha(QStringLiteral("88 · SAMPLER"),
                                                tema::mono(8, {.cor = tema::textoRotulo, .espaco = 0.2})));
    coluna->addStretch();
    return w;
}

// Above and below the first row's pieces, where the window's height allows.
constexpr int margemPrimeira = 6;

QWidget *masterOut() {
    auto *w = new QWidget;
    auto *coluna = new QVBoxLayout(w);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addStretch();
    coluna->addWidget(
        new controles::TextoLinha(QStringLiteral("MASTER OUT"), tema::rot(), Qt::AlignRight | Qt::AlignVCenter));
    coluna->addWidget(new controles::Valor("master.volume", tema::texto, 11, Qt::AlignRight | Qt::AlignVCenter));
    coluna->addStretch();
    return w;
}

}  // namespace

// The constructor calls this twice, with the caption for the wide variant and without it for the
// narrow one. Two boxes with the same object names therefore exist at once, both editing
// master.tempo.
QWidget *Cabecalho::caixaTempo(bool legenda) {
    auto *caixa = new QWidget;
    casca::definirFundo(caixa, tema::superficie);
    caixa->setObjectName(QStringLiteral("caixaTempo"));
    auto *l = new QHBoxLayout(caixa);
    l->setContentsMargins(6, 2, 4, 2);
    l->setSpacing(0);
    if (legenda) l->addWidget(new controles::TextoLinha(QStringLiteral("TEMPO "), tema::rot()));
    auto *valor = new controles::Valor("master.tempo", tema::cianoClaro, 18);
    valor->setObjectName(QStringLiteral("tempo"));
    valor->setCursor(Qt::SizeHorCursor);
    auto *g = new ui::Gestos(valor);
    g->aoArrastar = [](QPointF delta, Qt::KeyboardModifiers) {
        // A purely vertical move must not write the tempo.
        if (delta.x() == 0) return;
        nucleo::Estado &e = ui::estado();
        // Each move adds to the value as it stands, so the delta has to be the step since the last
        // report: 8 pixels to the right add 2 BPM, 4 to the left take off 1.
        e.set("master.tempo", e.v("master.tempo") + delta.x() * bpmPorPixel);
    };
    g->aoTocarDuasVezes = [] { ui::estado().restaurar("master.tempo"); };
    l->addWidget(valor);
    l->addWidget(new UnidadeTempo);
    l->addSpacing(4);
    l->addWidget(new controles::Botao(QStringLiteral("TAP"), false, &palco::baterTempo,
                                      {.cor = tema::vermelho, .corTextoAtivo = tema::textoCiano, .tamanho = 9.5}));
    caixa->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return caixa;
}

Cabecalho::Cabecalho(CascaState &estado, ClasseLargura classe, QWidget *parent) : QWidget(parent), classe_(classe) {
    setObjectName(QStringLiteral("cabecalho"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    const nucleo::Observavel<bool> &travada = ui::estado().telaTravada;

    auto *primeira = new QWidget;
    casca::definirFundo(primeira, tema::poco);
    auto *l1 = new QHBoxLayout(primeira);
    primeira_ = l1;
    l1->setSpacing(0);
    l1->addWidget(new Acento);
    l1->addSpacing(6);
    marca_ = marca();
    l1->addWidget(marca_);
    tempoLargo_ = casca::rolagemHorizontal(
        casca::linhaDe({caixaTempo(true), casca::passoCompacto("master.transpose", tema::textoSecundario),
                        casca::passoCompacto("master.tune", tema::textoSecundario)},
                       6),
        tema::poco);
    tempoEstreito_ = new ui::Encolhivel(caixaTempo(false));
    auto *tempo = new QWidget;
    auto *pilhaTempo = new QHBoxLayout(tempo);
    pilhaTempo->setContentsMargins(0, 0, 0, 0);
    pilhaTempo->addWidget(tempoLargo_);
    pilhaTempo->addWidget(tempoEstreito_);
    // Both tempo variants sit under one lock wrapper, so the lock covers whichever is visible. The
    // stretch of 1 gives this slot the row's spare width.
    l1->addWidget(new Travavel(tempo, travada), 1);
    l1->addSpacing(8);
    l1->addWidget(new AvisoCarga);
    // Pages are addressed by their place in the paginas table: 4 is the settings page and, for the
    // selector below, 3 is the programs page. A new order in that table needs these numbers
    // changed too.
    l1->addWidget(new LedsMidi([&estado] { estado.irPara(4); }));
    l1->addSpacing(8);
    masterOut_ = masterOut();
    l1->addWidget(masterOut_);
    l1->addWidget(new Travavel(new controles::Knob("master.volume", 34, tema::vermelho), travada));
    l1->addSpacing(6);
    // This button and PANIC are added without a Travavel around them, unlike the tempo box and the
    // volume knob, so they still answer while the screen is locked.
    l1->addWidget(new BotaoTrava);
    l1->addSpacing(6);
    auto *panico = new controles::Botao(QStringLiteral("PANIC"), true, [] { ui::estado().panico(); },
                                        {.cor = tema::vermelho,
                                         .corTextoAtivo = tema::textoVermelho,
                                         .tamanho = 11,
                                         .centrado = true,
                                         .espaco = 0.1,
                                         .brilho = 0.5});
    panico->setObjectName(QStringLiteral("panico"));
    l1->addWidget(panico);
    coluna->addWidget(primeira);

    auto *segunda = new QWidget;
    casca::definirFundo(segunda, tema::elevado);
    auto *l2 = new QHBoxLayout(segunda);
    l2->setContentsMargins(0, 0, 8, 0);
    l2->setSpacing(6);
    paginas_ = new LinhaPaginas(estado, !classe.larga);
    rolagemPaginas_ = casca::rolagemHorizontal(paginas_, tema::elevado);
    l2->addWidget(rolagemPaginas_, 1);
    seletor_ = new SeletorPreset([&estado] { estado.irPara(3); }, classe.estreita);
    l2->addWidget(seletor_);
    coluna->addWidget(segunda);
    // Has to come after all the pieces exist, since it uses their pointers without a check. The
    // next call also gives the first row its margins, which were not set above.
    definirClasse(classe);
    definirApertado(false);
}

void Cabecalho::definirClasse(ClasseLargura classe) {
    classe_ = classe;
    const bool estreita = classe.estreita;
    marca_->setVisible(!estreita);
    tempoLargo_->setVisible(!estreita);
    tempoEstreito_->setVisible(estreita);
    masterOut_->setVisible(!estreita);
    // Hiding the scroll area takes the whole page row away; the selector then expands into the
    // free width.
    rolagemPaginas_->setVisible(!estreita);
    // Short labels serve every class that is not wide, so a middle-sized window shows the page row
    // with short labels.
    paginas_->definirCurtos(!classe.larga);
    seletor_->definirExpandir(estreita);
}

void Cabecalho::definirApertado(bool apertado) {
    const int m = apertado ? 0 : margemPrimeira;
    primeira_->setContentsMargins(8, m, 8, m);
    paginas_->definirAltura(apertado ? SeletorPreset::altura : LinhaPaginas::alturaFolgada);
    // Must follow definirAltura, which has just resized the page row; read earlier, height() would
    // still be the old one.
    rolagemPaginas_->setFixedHeight(paginas_->height());
}

// Depends on the width class alone, not on whether the header is tight now, so Casca can subtract
// it in either state. Narrow gives 12; the other classes add 32 minus the selector's height.
int Cabecalho::folga() const {
    // The narrow header has no page row: its second row is the selector's height already.
    return 2 * margemPrimeira + (classe_.estreita ? 0 : LinhaPaginas::alturaFolgada - SeletorPreset::altura);
}

// ---- Page row ----

namespace {

constexpr int margemEntrada = 12;
constexpr int entreEntradas = 2;

tema::Estilo estiloPagina(bool atual) {
    return tema::mono(11, {.cor = atual ? tema::cianoClaro : tema::textoSecundario, .peso = atual ? 700 : 500});
}

}  // namespace

LinhaPaginas::LinhaPaginas(CascaState &estado, bool curtos, QWidget *parent)
    : QWidget(parent), estado_(estado), curtos_(curtos) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&estado_, &CascaState::mostrar, this, qOverload<>(&QWidget::update));
    auto *g = new ui::Gestos(this);
    // The tap callback carries no position, so the press stores the entry under it. A press in a
    // gap stores -1, and the tap then does nothing.
    g->aoPressionar = [this](QPointF ponto) { pressionada_ = paginaEm(ponto); };
    g->aoTocar = [this] {
        if (pressionada_ >= 0) estado_.irPara(pressionada_);
    };
    setFixedSize(sizeHint());
}

void LinhaPaginas::definirAltura(int altura) {
    if (altura == altura_) return;
    altura_ = altura;
    setFixedSize(sizeHint());
}

void LinhaPaginas::definirCurtos(bool curtos) {
    if (curtos == curtos_) return;
    curtos_ = curtos;
    setFixedSize(sizeHint());
    // The labels change even if the new size happens to equal the old one, when resizing alone
    // would not repaint.
    update();
}

// Walks the entries from the left, adding up widths. With labels 40 and 50 wide, the first entry
// spans 64 from x = 0 and the second 74 from x = 66. An index outside the table gives an empty
// rectangle, which contains no point.
QRect LinhaPaginas::areaDaPagina(int i) const {
    int x = 0;
    for (int k = 0; k < int(paginas.size()); ++k) {
        const QString rotulo = QString::fromUtf8(curtos_ ? paginas[k].rotuloCurto : paginas[k].rotulo);
        // Measured in the bold style of the current page for every entry, so nothing shifts when
        // another page becomes current.
        const int largura = tema::larguraLinha(rotulo, estiloPagina(true)) + 2 * margemEntrada;
        if (k == i) return QRect(x, 0, largura, altura_);
        x += largura + entreEntradas;
    }
    return {};
}

// Gives -1 for the gaps between entries and for points outside the row.
int LinhaPaginas::paginaEm(QPointF ponto) const {
    for (int i = 0; i < int(paginas.size()); ++i)
        if (areaDaPagina(i).contains(ponto.toPoint())) return i;
    return -1;
}

// The last entry's right edge is the row's width. QRect::right() is the last pixel inside, hence
// the + 1: an entry at 66 that is 74 wide has right() 139 and makes the row 140 wide.
QSize LinhaPaginas::sizeHint() const { return {areaDaPagina(int(paginas.size()) - 1).right() + 1, altura_}; }

void LinhaPaginas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    for (int i = 0; i < int(paginas.size()); ++i) {
        const bool atual = i == estado_.tela();
        const QRect area = areaDaPagina(i);
        // The current entry takes the first row's background colour, while the others let the
        // second row's show through.
        if (atual) p.fillRect(area, QColor::fromRgba(tema::poco));
        casca::pintarTexto(p, area, QString::fromUtf8(curtos_ ? paginas[i].rotuloCurto : paginas[i].rotulo),
                           estiloPagina(atual));
    }
}

}  // namespace casca
