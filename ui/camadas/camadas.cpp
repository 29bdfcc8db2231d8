/*
 * Builds the page once out of bound controls and then only rearranges it as its width changes. The
 * helpers make the monitor, the split groups and the engine strips; where a text or colour depends
 * on the state, a refazer closure is bound to the values it reads and also called once directly to
 * set the first look. The constructor keeps the groups and strips in arrays, and arrumar places
 * them by index. Resizes of the content or of the split panel reach arrumar through eventFilter,
 * and it moves widgets only when a width threshold is crossed.
 */
#include "ui/camadas/camadas.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "ui/base/caixa.h"
#include "ui/base/celulas.h"
#include "ui/base/fluxo.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/camadas/teclado_camadas.h"
#include "ui/controles/botao.h"
#include "ui/controles/chave.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob_rotulado.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"

namespace camadas {
namespace {

using nucleo::idioma::t;

using ui::q;
using ui::tq;

constexpr int margem = 12;
constexpr int espacoFaixas = 8;
// Indexed by engine in step with tema::motores, so both must keep the same order.
constexpr const char *nomes[] = {"PIANO", "ORGAN", "SYNTH", "SAMPLE"};

// Builds an engine's parameter key from its word in the theme plus a suffix that brings its own
// dot, such as ".level". The strip controls and the route button get their keys here, so a changed
// word changes the parameters they address.
std::string chave(int motor, const char *sufixo) {
    return std::string(tema::motores[std::size_t(motor)].palavra) + sufixo;
}

// Zero stays without a sign: 2 reads +2, 0 reads 0, -1 reads -1.
QString comSinal(double v) {
    const long n = std::lround(v);
    return (n > 0 ? QStringLiteral("+") : QString()) + QString::number(n);
}

QString nomeDaNota(double v) { return q(nucleo::util::nomeNota(int(std::lround(v)))); }

QWidget *monitor() {
    nucleo::Estado &estado = ui::estado();
    auto *corpo = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(corpo, 6);
    auto *topo = ui::caixa<QHBoxLayout>(nullptr, 0);
    topo->addWidget(new controles::TextoLinha(tq("TECLADO MIDI — 88 TECLAS (A0–C8)"), tema::mono(10.5, {.peso = 700})),
                    1);
    auto *situacao = new controles::TextoLinha({}, tema::mono(10), Qt::AlignRight | Qt::AlignVCenter);
    situacao->setObjectName(QStringLiteral("presas"));
    // Both possible texts are handed over, the count with 128, the number of MIDI notes and so the
    // largest it can reach.
    situacao->reservar({tq("aguardando notas…"), q(t("{0} tecla(s) pressionada(s)", {128}))});
    // A note counts as held while its velocity is not zero. The closure reads the whole array, but
    // the binding below watches only contadorPresas, so a change to the array shows once that
    // counter changes.
    const auto refazer = [situacao, &estado] {
        const auto &presas = estado.midi().presas;
        const int k = int(std::count_if(presas.begin(), presas.end(), [](std::uint8_t v) { return v != 0; }));
        situacao->definirEstilo(tema::mono(10, {.cor = k > 0 ? tema::ciano : tema::textoRotulo}));
        situacao->definirTexto(k > 0 ? q(t("{0} tecla(s) pressionada(s)", {k})) : tq("aguardando notas…"));
    };
    ui::ligarPorQuadro(situacao, {&estado.midi().contadorPresas}, refazer);
    refazer();
    topo->addWidget(situacao);
    v->addLayout(topo);
    v->addWidget(new TecladoCamadas);
    return new controles::Painel(corpo);
}

// Both LEARN buttons share aprendendoSplit, which holds the number of the split being learned, or
// 0 for none. A tap on the active button goes back to 0. With split 1 learning, a tap on the
// button of split 2 stores 2, and the binding returns the first button to its idle label.
controles::Botao *botaoLearn(int split) {
    auto &alvo = ui::estado().midi().aprendendoSplit;
    auto *b = new controles::Botao(QStringLiteral("LEARN"), false,
                                   [split, &alvo] { alvo = alvo.valor() == split ? 0 : split; },
                                   {.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar});
    b->setObjectName(QStringLiteral("learn%1").arg(split));
    const auto refazer = [b, split, &alvo] {
        const bool aprendendo = alvo.valor() == split;
        b->definirRotulo(aprendendo ? tq("TOQUE UMA TECLA…") : QStringLiteral("LEARN"));
        b->definirAtivo(aprendendo);
    };
    ui::ligar(b, {&alvo}, refazer);
    refazer();
    return b;
}

QWidget *grupoSplit(int split) {
    auto *linha = new QWidget;
    auto *h = ui::caixa<QHBoxLayout>(linha, 6);
    // nomeDaNota shows the split point as a note name, rounding the stored value to a whole note
    // first.
    h->addWidget(new controles::Passo(split == 1 ? "split.1" : "split.2", tema::texto, nomeDaNota));
    h->addWidget(botaoLearn(split));
    h->addStretch(1);
    return new controles::Grupo(QStringLiteral("SPLIT %1").arg(split), linha);
}

// The engine's instrument: its name with the chooser's mark, red on a failed load; a tap opens the chooser.
QWidget *fonteDoSlot(int slot) {
    auto *l = new controles::TextoLinha({}, tema::mono(11, {.peso = 600}));
    l->setObjectName(QStringLiteral("fonte"));
    l->setCursor(Qt::PointingHandCursor);
    // Kept by reference into the state, so refazer reads the slot's current content each time, and
    // a new name or error flag shows without rebuilding the strip.
    const auto &s = ui::estado().slot(std::size_t(slot));
    const auto refazer = [l, &s] {
        const nucleo::SlotInfo &info = s.valor();
        l->definirEstilo(tema::mono(11, {.cor = info.erro ? tema::vermelhoErro : tema::texto, .peso = 600}));
        l->definirTexto(q(info.nome).toUpper() + QStringLiteral("  ▾"));
    };
    ui::ligar(l, {&s}, refazer);
    refazer();
    auto *g = new ui::Gestos(l);
    g->aoTocar = [l, slot] { seletor_instrumento::escolherInstrumento(l, slot); };
    return l;
}

QWidget *fonteSynth() {
    nucleo::Estado &estado = ui::estado();
    auto *l = new controles::TextoLinha({}, tema::mono(11, {.peso = 600}));
    l->setObjectName(QStringLiteral("fonte"));
    const auto refazer = [l] { l->definirTexto(resumoSynth()); };
    // These are the values resumoSynth reads. A value added to the summary must be added here too,
    // or the line goes stale when it changes.
    ui::ligar(l,
              {&estado.slot(nucleo::slotSynthA), &estado.slot(nucleo::slotSynthB), &estado.n("synth.osc"),
               &estado.n("synth.la.on"), &estado.n("synth.lb.on")},
              refazer);
    refazer();
    return l;
}

// Only the piano and sample strips get a line that opens the chooser. The organ's text is fixed
// and needs no binding, and the synth's is a summary of several sources. Any other number is
// treated as the sample engine.
QWidget *fonte(int motor) {
    switch (motor) {
    case nucleo::camadaPiano: return fonteDoSlot(nucleo::slotPiano);
    case nucleo::camadaOrgao:
        return new controles::TextoLinha(tq("TONEWHEEL B3 — sintetizado"), tema::mono(11, {.peso = 600}));
    case nucleo::camadaSynth: return fonteSynth();
    default: return fonteDoSlot(nucleo::slotSample);
    }
}

controles::Botao *botaoRota(int motor) {
    nucleo::Estado &estado = ui::estado();
    const std::string fx = chave(motor, ".fx");
    // The tap only flips the parameter. Label and active look follow through the binding, so they
    // also change when the parameter is changed from elsewhere.
    auto *b = new controles::Botao({}, false, [fx, &estado] { estado.alternar(fx); });
    b->setObjectName(QStringLiteral("rota"));
    auto &valor = estado.n(fx);
    const auto refazer = [b, &valor] {
        // The switch is stored as a number, and anything above 0.5 counts as on.
        const bool ligada = valor.valor() > 0.5;
        b->definirRotulo(ligada ? tq("ROTA: FX1 → FX2 → AMP") : tq("ROTA: DRY (sem FX1/FX2/AMP)"));
        b->definirAtivo(ligada);
    };
    ui::ligar(b, {&valor}, refazer);
    refazer();
    return b;
}

// A strip's box: its surface with a left border in the engine's colour.
class CaixaFaixa final : public QWidget {
public:
    explicit CaixaFaixa(QRgb cor) : cor_(cor) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(tema::superficie));
        // The 3 pixels drawn here are part of the left margin that faixa sets, so a wider border
        // needs a wider margin there.
        p.fillRect(QRect(0, 0, 3, height()), QColor::fromRgba(cor_));
    }

private:
    QRgb cor_;
};

// Builds one engine's strip from top to bottom: switch and source, then the knobs and steppers,
// then zones, sustain and route. The strip has no parent yet; arrumar puts it into the grid.
QWidget *faixa(int motor) {
    const tema::Motor &m = tema::motores[std::size_t(motor)];
    auto *caixa = new CaixaFaixa(m.cor);
    caixa->setObjectName(QString::fromLatin1(m.palavra));
    auto *v = ui::caixa<QVBoxLayout>(caixa, 0);
    // The left margin of 11 is the 3 pixel border plus the same 8 pixels left free on the other
    // sides.
    v->setContentsMargins(11, 8, 8, 8);
    v->setSpacing(8);

    auto *topo = ui::caixa<QHBoxLayout>(nullptr, 8);
    // The label counts engines from 1, so engine 0 reads "01 PIANO".
    topo->addWidget(new controles::Chave(chave(motor, ".on"),
                                         QStringLiteral("0%1 %2").arg(motor + 1).arg(QString::fromLatin1(nomes[motor])),
                                         m.cor, m.textoSobre));
    topo->addWidget(fonte(motor), 1);
    v->addLayout(topo);

    auto *grade = new QWidget;
    auto *celulas = new ui::Celulas(96, 6, grade);
    celulas->addWidget(new controles::KnobRotulado(chave(motor, ".level"), QStringLiteral("LEVEL"), 48, m.cor));
    celulas->addWidget(new controles::KnobRotulado(chave(motor, ".pan"), QStringLiteral("PAN"), 32, m.cor));
    celulas->addWidget(
        new controles::Grupo(tq("OITAVA"), new controles::Passo(chave(motor, ".oct"), tema::texto, comSinal)));
    celulas->addWidget(new controles::Grupo(tq("CANAL MIDI"), new controles::Passo(chave(motor, ".ch"))));
    v->addWidget(grade);

    auto *linha = new QWidget;
    auto *fluxo = new ui::Fluxo(6, 6, linha);
    fluxo->addWidget(new controles::TextoLinha(tq("ZONAS "), tema::rot()));
    for (const auto &[sufixo, rotulo] : {std::pair{".zlo", "LO"}, {".zmid", "MID"}, {".zhi", "HI"}})
        fluxo->addWidget(
            new controles::Chave(chave(motor, sufixo), QString::fromLatin1(rotulo), m.cor, m.textoSobre, true));
    fluxo->addWidget(new controles::Chave(chave(motor, ".sus"), tq("PEDAL DE SUSTAIN")));
    fluxo->addWidget(botaoRota(motor));
    v->addWidget(linha);
    return caixa;
}

}  // namespace

// Joins the parts that are on in a fixed order, oscillators, A, B, as in "OSC + A: STRINGS". The
// synth strip calls it again whenever one of its inputs changes.
QString resumoSynth() {
    const nucleo::Estado &estado = ui::estado();
    QStringList partes;
    if (estado.on("synth.osc")) partes << QStringLiteral("OSC");
    for (const auto &[slot, chaveOn, letra] :
         {std::tuple{nucleo::slotSynthA, "synth.la.on", "A: "}, {nucleo::slotSynthB, "synth.lb.on", "B: "}}) {
        const nucleo::SlotInfo &s = estado.slot(std::size_t(slot)).valor();
        // A layer that is switched on but has no sample reference is left out; if nothing else is
        // on, the line says that no layer is.
        if (estado.on(chaveOn) && !s.ref.empty()) partes << QString::fromLatin1(letra) + q(s.nome).toUpper();
    }
    return partes.isEmpty() ? tq("NENHUMA CAMADA LIGADA") : partes.join(QStringLiteral(" + "));
}

Camadas::Camadas(QWidget *parent) : QWidget(parent), conteudo_(new QWidget) {
    auto *v = ui::caixa<QVBoxLayout>(conteudo_, 0);
    v->setContentsMargins(margem, margem, margem, margem);
    v->setSpacing(10);
    v->addWidget(new controles::TextoLinha(tq("CAMADAS E ZONAS"), tema::sans(16, {.peso = 700})));
    v->addWidget(
        controles::paragrafo(tq("Motores ligados na MESMA zona soam juntos (dual voice / camadas). Zonas diferentes "
                                "dividem o teclado (split). Cada motor pode ouvir um canal MIDI próprio — dois "
                                "teclados, dois motores."),
                             tema::rot(tema::textoSecundario)));
    v->addWidget(monitor());

    // arrumar picks the groups by position: 0 and 1 are the split points, 2 to 4 the octave,
    // transposition and tuning. A new order here needs new index lists there.
    grupos_ = {grupoSplit(1), grupoSplit(2),
               new controles::Grupo(tq("OITAVA GLOBAL ").trimmed(),
                                    new controles::Passo("master.octave", tema::texto, comSinal)),
               new controles::Grupo(tq("TRANSPOSIÇÃO ").trimmed(),
                                    new controles::Passo("master.transpose", tema::texto, comSinal)),
               new controles::Grupo(QStringLiteral("MASTER TUNE"), new controles::Passo("master.tune"))};
    // The body starts with an empty column, which arrumar fills with one or two grids.
    auto *corpoSplit = new QWidget;
    ui::caixa<QVBoxLayout>(corpoSplit, 0);
    painelSplit_ = new controles::Painel(corpoSplit);
    painelSplit_->setObjectName(QStringLiteral("painelSplit"));
    painelSplit_->installEventFilter(this);
    v->addWidget(painelSplit_);

    gradeFaixas_ = new QGridLayout;
    gradeFaixas_->setSpacing(espacoFaixas);
    for (int i = 0; i < 4; ++i) faixas_[std::size_t(i)] = faixa(i);
    v->addLayout(gradeFaixas_);
    v->addStretch(1);
    conteudo_->installEventFilter(this);

    ui::rolarPagina(this, conteudo_);
    // Comes last because it needs the panel, the groups, the strips and their grid. porLinha_
    // starts at 0 and modoSplit_ at -1, values arrumar never computes, so this first call places
    // everything.
    arrumar();
}

// The event is only observed and still goes on to its widget. The panel is watched as well as the
// content because its own width decides the form of the split grid.
bool Camadas::eventFilter(QObject *objeto, QEvent *evento) {
    if (evento->type() == QEvent::Resize && (objeto == conteudo_ || objeto == painelSplit_)) arrumar();
    return QWidget::eventFilter(objeto, evento);
}

void Camadas::arrumar() {
    // The margins are taken off first: a content width of 1024 leaves 1000 and gives two strips
    // per row, 1023 gives one.
    const int porLinha = conteudo_->width() - 2 * margem >= larguraDuasFaixas ? 2 : 1;
    if (porLinha != porLinha_) {
        porLinha_ = porLinha;
        for (QWidget *f : faixas_) gradeFaixas_->removeWidget(f);
        // Fills row by row: with two per row, strip 3 lands in row 1, column 1; with one per row,
        // in row 3, column 0.
        for (int i = 0; i < 4; ++i) gradeFaixas_->addWidget(faixas_[std::size_t(i)], i / porLinha, i % porLinha);
        // In the single-column form the second column gets stretch 0, so it claims no share of the
        // width.
        for (int c = 0; c < 2; ++c) gradeFaixas_->setColumnStretch(c, c < porLinha ? 1 : 0);
    }
    const int modo = painelSplit_->width() >= larguraGradeUnica ? 1 : 0;
    // Most resizes stay on the same side of the threshold, and returning here spares them tearing
    // down and rebuilding the grids.
    if (modo == modoSplit_) return;
    modoSplit_ = modo;
    gradeUnica_ = modo == 1;
    // Relies on the panel's layout holding the body as its first item, and on that body having the
    // QVBoxLayout given to it in the constructor.
    QWidget *corpo = painelSplit_->layout()->itemAt(0)->widget();
    auto *coluna = static_cast<QVBoxLayout *>(corpo->layout());
    for (QWidget *g : grupos_) g->setParent(corpo);  // the groups outlive the grids that held them
    // takeAt hands the item over, so both it and its widget are deleted here. The spacing between
    // two grids has no widget, and deleting the null pointer does nothing. The groups must already
    // have left the old grids, since deleting a widget deletes its children.
    while (QLayoutItem *item = coluna->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto grade = [&](std::initializer_list<int> quais, double minimo, double espaco) {
        auto *w = new QWidget;
        auto *c = new ui::Celulas(minimo, espaco, w);
        for (int i : quais) c->addWidget(grupos_[std::size_t(i)]);
        coluna->addWidget(w);
    };
    // The wide form puts all five groups in one grid. The narrow one keeps the split points
    // together above the three master values, with smaller cells below.
    if (gradeUnica_) {
        grade({0, 1, 2, 3, 4}, 140, 12);
    } else {
        grade({0, 1}, 150, 12);
        coluna->addSpacing(10);
        grade({2, 3, 4}, 96, 8);
    }
}

}  // namespace camadas
