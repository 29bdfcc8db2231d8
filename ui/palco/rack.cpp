/*
 * Builds the master effects rack: a header with the routing line above a grid of six module
 * panels. Controls are given state keys; labels and highlights that need more are set by small
 * functions, run once in the constructor and then registered with ui::ligar on the state nodes
 * they read, while the meters follow the motor's ticks. GradeModulos places the panels by the
 * width it gets, using colunasRack, and RackFx::colunas asks the same rule. The state object is
 * captured by reference, so it has to outlive the rack.
 */
#include "ui/palco/rack.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/arranjo.h"
#include "ui/base/celulas.h"
#include "ui/base/fluxo.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/botao.h"
#include "ui/controles/chave.h"
#include "ui/controles/knob.h"
#include "ui/controles/knob_rotulado.h"
#include "ui/controles/led.h"
#include "ui/controles/linhas.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/seletor.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/bater_tempo.h"
#include "ui/palco/pecas.h"
#include "ui/palco/regras.h"

namespace palco {
namespace {

using nucleo::idioma::t;
using ui::q;

constexpr int espacoModulos = 8;
// The position in this list is the number stored in fx1.type, so reordering it changes what each
// button selects: WAH is 4.
constexpr std::array<const char *, 6> nomesTiposFx1{"TREM", "PAN", "PHAS", "RING", "WAH", "AUTO"};
constexpr QRgb segmentoApagado = tema::contorno;

// The modules in as many equal columns as the width gives, rows as tall as their tallest.
class GradeModulos final : public ui::Arranjo {
public:
    using Arranjo::Arranjo;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    // 1340 is where colunasRack starts to give six columns, so the preferred size is that of six
    // modules in one row.
    QSize sizeHint() const override { return {1340, heightForWidth(1340)}; }
    // No minimum width, so the page can get narrow; 200 falls in the one-column range, which makes
    // the minimum height that of the modules stacked.
    QSize minimumSize() const override { return {0, heightForWidth(200)}; }

private:
    // Walks the items row by row, c at a time, and returns the total height; with aplicar false it
    // measures by the same walk without moving anything, so measured and placed heights agree.
    int arranjar(const QRect &r, bool aplicar) const override {
        const QList<QLayoutItem *> &itens = this->itens();
        const int c = colunasRack(r.width());
        // Width left after the gaps, split evenly and kept fractional: 1340 with six columns gives
        // (1340 - 5 * 8) / 6 = 216.67. Rounding happens per cell, so errors do not add up along
        // the row.
        const double w = (r.width() - (c - 1) * espacoModulos) / double(c);
        int y = r.top();
        for (int inicio = 0; inicio < itens.size(); inicio += c) {
            int altura = 0;
            for (int i = inicio; i < std::min(int(itens.size()), inicio + c); ++i) {
                const QLayoutItem *item = itens[i];
                // Items whose height depends on their width are measured at the truncated width,
                // 216 in that example, which is never more than the rounded 217 they are given, so
                // wrapped text still fits.
                altura = std::max(altura,
                                  item->hasHeightForWidth() ? item->heightForWidth(int(w)) : item->sizeHint().height());
            }
            if (aplicar)
                for (int i = inicio; i < std::min(int(itens.size()), inicio + c); ++i)
                    itens[i]->setGeometry(QRect(int(std::lround(r.left() + (i - inicio) * (w + espacoModulos))), y,
                                                int(std::lround(w)), altura));
            y += altura + espacoModulos;
        }
        // Each row added a gap after itself, so the last one is taken off; with no items that
        // would go below zero, hence the floor of 0.
        return std::max(0, y - espacoModulos - r.top());
    }
};

// The five gain-reduction segments, from 12 dB on the left to 0.3 dB on the right.
class BarraGr final : public QWidget {
public:
    BarraGr() {
        setFixedHeight(8);
        // A tick only asks for a repaint; the reading is taken in paintEvent, so no level is kept
        // here.
        ui::ligar(this, {&ui::motor().ticks()}, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const std::array<bool, 5> acesos = segmentosGr(ui::motor().medidores().compressor);
        // Four gaps of 2 between five segments: a width of 108 gives w = 20 and segments starting
        // at 0, 22, 44, 66 and 88.
        const double w = (width() - 4 * 2) / 5.0;
        for (int i = 0; i < 5; ++i) {
            // The first two, for 12 and 8 dB, light amber and the rest cyan; a reduction of 5 dB
            // lights only the right three, all cyan.
            const QRgb cor = !acesos[std::size_t(i)] ? segmentoApagado : i < 2 ? tema::ambar : tema::ciano;
            p.fillRect(QRectF(i * (w + 2), 0, w, height()), QColor::fromRgba(cor));
        }
    }
};

controles::KnobRotulado *knob(const char *chave, const char *legenda, double diametro, QRgb cor = tema::ciano) {
    return new controles::KnobRotulado(chave, QString::fromUtf8(legenda), diametro, cor);
}

// A module panel: its title and on switch, then its children 6 apart.
QWidget *modulo(const QString &titulo, const std::string &chaveOn, QRgb cor, QRgb corTexto,
                std::initializer_list<QWidget *> filhos) {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new controles::TextoLinha(titulo, tema::mono(10, {.peso = 700})), 1);
    topo->addWidget(new controles::Chave(chaveOn, QStringLiteral("ON"), cor, corTexto));
    l->addLayout(topo);
    for (QWidget *f : filhos) l->addWidget(f);
    // Modules in a grid row get the height of the tallest; the stretch takes the surplus at the
    // bottom, so the contents stay at the top.
    l->addStretch(1);
    return new controles::Painel(w);
}

}  // namespace

RackFx::RackFx(QWidget *parent)
    : QWidget(parent),
      roteamento_(new controles::Linhas({}, tema::rot(), 2)),
      clip_(new controles::Led(tema::vermelhoErro, false, 10)),
      reducao_(new BarraGr),
      tap_(new controles::Botao({}, false, [] { baterTempo(); })),
      chorale_(new controles::Botao({}, false, [] { ui::estado().alternar("rev.chorale"); })) {
    nucleo::Estado &e = ui::estado();

    auto *cabecalho = new QWidget;
    auto *fluxo = new ui::Fluxo(16, 4, cabecalho);
    fluxo->setContentsMargins(10, 8, 10, 8);
    fluxo->addWidget(
        new controles::TextoLinha(QStringLiteral("MASTER FX PROCESSOR BUS"), tema::mono(11, {.peso = 700})));
    fluxo->addWidget(roteamento_);
    const auto refazerRota = [this, &e] { roteamento_->definirTexto(q(linhaRoteamento(e))); };
    refazerRota();
    // This list is written out by hand while linhaRoteamento derives its keys from the engine
    // words, so another engine has to be added in both.
    ui::ligar(roteamento_, {&e.n("piano.fx"), &e.n("organ.fx"), &e.n("synth.fx"), &e.n("sample.fx")}, refazerRota);

    // FX 1: the six types in rows of three.
    auto *tipos = new QWidget;
    auto *gradeTipos = new QGridLayout(tipos);
    gradeTipos->setContentsMargins(0, 0, 0, 0);
    gradeTipos->setSpacing(2);
    for (int i = 0; i < int(nomesTiposFx1.size()); ++i) {
        auto *b = new controles::Botao(
            QString::fromLatin1(nomesTiposFx1[std::size_t(i)]), false, [i] { ui::estado().set("fx1.type", i); },
            controles::Botao::Opcoes{.centrado = true});
        // Ignoring the text's width lets the three columns come out equal instead of following the
        // longest label.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        gradeTipos->addWidget(b, i / 3, i % 3);
        tiposFx1_.push_back(b);
    }
    const auto refazerTipos = [this, &e] {
        // Rounded to the nearest index: 3.7 lights button 4. Not finite counts as 0 and lights
        // TREM, and a number outside 0..5 lights none.
        const long tipo = std::lround(finito(e.v("fx1.type")));
        for (std::size_t i = 0; i < tiposFx1_.size(); ++i) tiposFx1_[i]->definirAtivo(long(i) == tipo);
    };
    refazerTipos();
    ui::ligar(tipos, {&e.n("fx1.type")}, refazerTipos);

    // FX 2: the tap button shows the tempo.
    const auto refazerTap = [this, &e] {
        tap_->definirRotulo(QStringLiteral("TAP TEMPO (%1)").arg(std::lround(finito(e.v("master.tempo")))));
    };
    refazerTap();
    ui::ligar(tap_, {&e.n("master.tempo")}, refazerTap);
    tap_->setObjectName(QStringLiteral("tap"));

    // AMP: drive with its value and the clip light, rebuilt at every poll.
    auto *amp = new QWidget;
    auto *a = new QHBoxLayout(amp);
    a->setContentsMargins(6, 6, 6, 6);
    a->setSpacing(8);
    a->addWidget(new controles::Knob("amp.drive", 28, tema::vermelho));
    a->addWidget(
        coluna({new controles::TextoLinha(QStringLiteral("DRIVE"), tema::rot()), new controles::Valor("amp.drive")}, 3),
        1);
    a->addWidget(coluna({new controles::TextoLinha(QStringLiteral("CLIP"), tema::rot()), clip_}, 3));
    // The clip light shows a meter reading of the motor, not a state key, so it follows the ticks
    // instead of a state node.
    ui::ligar(clip_, {&ui::motor().ticks()},
              [this] { clip_->definir(tema::vermelhoErro, ui::motor().medidores().clip); });

    // COMP: the gain-reduction bar, rebuilt at every poll.
    auto *gr = new QWidget;
    auto *g = new QVBoxLayout(gr);
    g->setContentsMargins(6, 6, 6, 6);
    g->setSpacing(4);
    auto *escala = new QHBoxLayout;
    escala->addWidget(new controles::TextoLinha(QStringLiteral("GR (dB)"), tema::rot()), 1);
    escala->addWidget(new controles::TextoLinha(QStringLiteral("-12   -8   -4   -2   0"), tema::rot()));
    g->addLayout(escala);
    g->addWidget(reducao_);

    // REVERB: a type resets the decay to its own.
    auto *tipoReverb =
        new controles::Seletor("rev.type", {"BOOTH", "ROOM", "HALL", "CATH"},
                               {.aoEscolher = [](int i) { ui::estado().set("rev.decay", decaimentoReverb(i)); }});
    tipoReverb->setObjectName(QStringLiteral("tipoReverb"));
    const auto refazerChorale = [this, &e] {
        // A click toggles only the key; the label and the highlight are set here from its value,
        // so they also follow changes made elsewhere.
        const bool on = e.on("rev.chorale");
        chorale_->definirRotulo(QStringLiteral("CHORALE MOD: ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF")));
        chorale_->definirAtivo(on);
    };
    refazerChorale();
    ui::ligar(chorale_, {&e.n("rev.chorale")}, refazerChorale);

    // EQ: four bands, two frequencies and the note that programs leave it alone.
    auto *bandas = new QWidget;
    auto *c = new ui::Celulas(40, 2, bandas);
    for (const auto &[k, r] : {std::pair{"eq.low", "LOW"}, std::pair{"eq.lmid", "LO-MID"},
                               std::pair{"eq.hmid", "HI-MID"}, std::pair{"eq.high", "HIGH"}})
        c->addWidget(knob(k, r, 28, tema::ambar));
    auto *nota = controles::paragrafo(q(t("Não muda ao trocar de som.")), tema::rot(tema::textoSecundario));
    nota->setAlignment(Qt::AlignCenter);

    // This is the reading order of the grid, left to right and then down: with three columns FX 1,
    // FX 2 and AMP fill the first row. tap_, chorale_, clip_ and reducao_ get into the widget tree
    // through these lists.
    modulos_ = {
        modulo(QStringLiteral("FX 1 // MOD"), "fx1.on", tema::ciano, tema::textoCiano,
               {tipos, linha({knob("fx1.rate", "RATE", 32), knob("fx1.amount", "AMOUNT", 32)})}),
        modulo(
            QStringLiteral("FX 2 // DELAY"), "fx2.on", tema::ciano, tema::textoCiano,
            {linha(
                 {new controles::Chave("fx2.tape", QStringLiteral("ANALOG TAPE"), tema::ciano, tema::textoCiano, true),
                  new controles::Chave("fx2.ping", QStringLiteral("PING-PONG"), tema::ciano, tema::textoCiano, true)}),
             linha({knob("fx2.time", "TEMPO", 32), knob("fx2.fb", "FEEDBK", 32), knob("fx2.mix", "MIX", 32)}), tap_}),
        modulo(
            QStringLiteral("AMP SIM & EQ"), "amp.on", tema::vermelho, tema::textoVermelho,
            {new controles::Painel(amp, {0, 0, 0, 0}, tema::poco),
             linha({knob("amp.bass", "BASS", 28), knob("amp.mid", "MID 1.8k", 28), knob("amp.treble", "TREBLE", 28)})}),
        modulo(QStringLiteral("COMPRESSOR"), "comp.on", tema::ambar, tema::textoAmbar,
               {new controles::Painel(gr, {0, 0, 0, 0}, tema::poco),
                linha({knob("comp.thr", "THRESHOLD", 32), knob("comp.ratio", "RATIO", 32)})}),
        modulo(QStringLiteral("REVERB"), "rev.on", tema::ciano, tema::textoCiano,
               {tipoReverb, linha({knob("rev.decay", "DECAY", 32), knob("rev.mix", "WET / DRY", 32)}), chorale_}),
        modulo(q(t("EQ DE SALA (SAÍDA)")), "eq.on", tema::ambar, tema::textoAmbar,
               {bandas, linha({knob("eq.lmidf", "LO-MID FREQ", 28, tema::ambar),
                               knob("eq.hmidf", "HI-MID FREQ", 28, tema::ambar), nota})}),
    };
    auto *grade = new QWidget;
    grade->setObjectName(QStringLiteral("gradeRack"));
    auto *gm = new GradeModulos(grade);
    // addWidget makes grade the parent of each module, which colunas relies on.
    for (QWidget *m : modulos_) gm->addWidget(m);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new controles::Painel(cabecalho, {0, 0, 0, 0}, tema::visor));
    l->addWidget(grade);
}

// Reaches grade through the first module's parent, as no pointer to it is kept; before the page is
// laid out it answers for whatever width grade has then.
int RackFx::colunas() const { return colunasRack(modulos_.front()->parentWidget()->width()); }

}  // namespace palco
