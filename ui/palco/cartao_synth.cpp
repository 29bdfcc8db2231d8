/*
 * Builds the synth card and the sample card, and draws the synth's oscilloscope. The controls are
 * handed state keys, while the readouts and the two layers link to the values they show and
 * rewrite their texts on a change. The scope repaints on the engine's ticks: paintEvent picks live
 * samples or none, valoresEscopo turns them into values and pintar lays background, glow and trace
 * over each other. Its images are kept between frames, so pintar depends on static buffers shared
 * by every scope.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/caixa.h"
#include "ui/base/celulas.h"
#include "ui/base/encolhivel.h"
#include "ui/base/fluxo.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/barra_v.h"
#include "ui/controles/chave.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob.h"
#include "ui/controles/knob_rotulado.h"
#include "ui/controles/painel.h"
#include "ui/controles/passo.h"
#include "ui/controles/seletor.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/cartao.h"
#include "ui/palco/cartoes.h"
#include "ui/palco/faixa_motor.h"
#include "ui/palco/linha_dupla.h"
#include "ui/palco/oled_slot.h"
#include "ui/palco/pecas.h"
#include "ui/palco/regras.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/tema/brilho.h"
#include "ui/timbres_motor/timbres_motor.h"

namespace palco {
namespace {

using nucleo::idioma::t;
using ui::q;

// ondas and formas are both indexed by onda(), so their four entries must stay in the same order.
constexpr std::array<const char *, 4> ondas{"SAW", "SQR", "FM", "WAVE"};
constexpr std::array<const char *, 4> formas{"SAW + SUB", "PULSE WIDTH", "FM INDEX", "WAVETABLE"};
constexpr double sigmaBrilho = 3;
constexpr int larguraCamadaEmUmaLinha = 440;

// The value goes through finito first because std::lround has no defined result for a NaN or an
// infinity. The clamp comes last and keeps the index inside the arrays: 3.6 rounds to 4 and ends
// as 3, WAVE.
int onda() { return int(std::clamp(std::lround(finito(ui::estado().v("synth.wave"))), 0L, 3L)); }

// "OSC 1+2 · SAW   GLIDE: 32 ms" with the wave in the synth colour.
QWidget *linhaOscilador() {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // The wave's name is a label apart from the fixed text before it, because it has another
    // colour and weight. The glide label takes the stretch and is aligned right, so a longer name
    // doesn't push it about.
    auto *nome = new controles::TextoLinha({}, tema::mono(10, {.cor = tema::ciano, .peso = 700}));
    auto *glide =
        new controles::TextoLinha({}, tema::mono(10, {.cor = tema::textoRotulo}), Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(new controles::TextoLinha(QStringLiteral("OSC 1+2 · "), tema::mono(10, {.cor = tema::textoRotulo})));
    l->addWidget(nome);
    l->addWidget(glide, 1);
    nucleo::Estado &e = ui::estado();
    const auto refazer = [nome, glide, &e] {
        nome->definirTexto(QString::fromLatin1(ondas[std::size_t(onda())]));
        // The parameter's own description formats the number, so the readout gets its unit and
        // rounding from there, not from here.
        glide->definirTexto(QStringLiteral("GLIDE: ") +
                            q(nucleo::params().at("synth.glide").texto(e.v("synth.glide"))));
    };
    refazer();
    ui::ligar(w, {&e.n("synth.wave"), &e.n("synth.glide")}, refazer);
    return w;
}

QWidget *linhaForma() {
    auto *w = new controles::TextoLinha({}, tema::mono(10, {.cor = tema::textoRotulo}));
    nucleo::Estado &e = ui::estado();
    const auto refazer = [w, &e] {
        // The % after %2 is printed as it is, since no digit follows it. With SQR and a shape of
        // 49.6 the line begins "PULSE WIDTH 50%".
        w->definirTexto(QStringLiteral("%1 %2%   UNISON %3")
                            .arg(QString::fromLatin1(formas[std::size_t(onda())]))
                            .arg(std::lround(finito(e.v("synth.shape"))))
                            .arg(q(nucleo::params().at("synth.detune").texto(e.v("synth.detune")))));
    };
    refazer();
    ui::ligar(w, {&e.n("synth.wave"), &e.n("synth.shape"), &e.n("synth.detune")}, refazer);
    return w;
}

// One synth layer: switch, slot and its controls.
class Camada final : public QWidget {
public:
    // Builds the parts without a parent and without an outer layout: resizeEvent places the
    // switch, the slot and the controls by hand. The prefix makes the keys, so "synth.la" gives
    // synth.la.on, synth.la.vol and synth.la.oct.
    Camada(const QString &letra, int slot, const std::string &prefixo)
        : slot_(slot),
          chave_(new controles::Chave(prefixo + ".on", letra, tema::ambarClaro, tema::textoAmbar, true)),
          slotBox_(new QWidget),
          primeira_(new controles::TextoLinha({}, tema::mono(11, {.peso = 700}))),
          segunda_(new controles::TextoLinha({}, tema::rot())),
          controles_(new QWidget),
          encolhivel_(nullptr) {
        primeira_->setObjectName(QStringLiteral("primeira"));
        segunda_->setObjectName(QStringLiteral("segunda"));
        auto *s = new QVBoxLayout(slotBox_);
        s->setContentsMargins(0, 0, 0, 0);
        s->setSpacing(2);
        s->addWidget(primeira_);
        s->addWidget(segunda_);
        slotBox_->setCursor(Qt::PointingHandCursor);
        auto *g = new ui::Gestos(slotBox_);
        // The two text lines act as one button: a tap on them opens the instrument choice for this
        // layer's slot.
        g->aoTocar = [this] { seletor_instrumento::escolherInstrumento(this, slot_); };
        auto *c = new QHBoxLayout(controles_);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(4);
        // The fixed width keeps the octave stepper in place while the volume's text grows and
        // shrinks.
        knobComValor(*c, QStringLiteral("VOL "), prefixo + ".vol", 26, tema::ambarClaro, tema::texto, 10)
            ->setFixedWidth(54);
        c->addWidget(new controles::Passo(prefixo + ".oct"));
        encolhivel_ = new ui::Encolhivel(controles_, Qt::AlignRight | Qt::AlignVCenter, this);
        // No layout adopts these two, so they need their parent set here; otherwise they would not
        // appear inside the layer or be destroyed with it.
        chave_->setParent(this);
        slotBox_->setParent(this);
        refazer();
        // Only the slot is followed, as the two lines show nothing else; the switch, volume and
        // octave have their own keys.
        ui::ligar(this, {&ui::estado().slot(std::size_t(slot))}, [this] { refazer(); });
    }
    controles::TextoLinha *primeira() const { return primeira_; }
    controles::TextoLinha *segunda() const { return segunda_; }

    // With no layout of its own, the widget must say this itself. Otherwise the layout around it
    // would keep the height of sizeHint and have no room for the second row when narrow.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override {
        const int topo = std::max(chave_->sizeHint().height(), slotBox_->sizeHint().height());
        // Wide layers are one row as tall as the tallest part; narrow ones put the controls 6 px
        // under the rest. With a top of 30 and controls of 40, a width of 440 needs 40 + 12 = 52
        // and a width of 439 needs 30 + 6 + 40 + 12 = 88. resizeEvent must break at the same width
        // and use the same gap.
        const int h = largura >= larguraCamadaEmUmaLinha ? std::max(topo, encolhivel_->sizeHint().height())
                                                         : topo + 6 + encolhivel_->sizeHint().height();
        return h + 2 * margem;
    }
    QSize sizeHint() const override { return {larguraCamadaEmUmaLinha, heightForWidth(larguraCamadaEmUmaLinha)}; }
    // Asks for the height of the two-row form, the one that applies at 200 px.
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent *) override {
        const QRect r = rect().adjusted(margem, margem, -margem, -margem);
        const QSize ch = chave_->sizeHint(), co = encolhivel_->sizeHint();
        const int topo = std::max(ch.height(), slotBox_->sizeHint().height());
        if (width() >= larguraCamadaEmUmaLinha) {
            chave_->setGeometry(r.left(), r.top() + (r.height() - ch.height()) / 2, ch.width(), ch.height());
            // The controls keep their size; the slot's lines give way, cut with an ellipsis.
            const int l = std::min(co.width(), r.width() - ch.width() - 16);
            // QRect's right is the last pixel inside, so the + 1 makes the controls end exactly on
            // it.
            encolhivel_->setGeometry(r.right() - l + 1, r.top() + (r.height() - co.height()) / 2, l, co.height());
            slotBox_->setGeometry(r.left() + ch.width() + 8, r.top(), r.width() - ch.width() - l - 16, r.height());
        } else {
            // In two rows the switch is centred on the height of the first row, not of the whole
            // widget, and the slot takes the rest of that row.
            chave_->setGeometry(r.left(), r.top() + (topo - ch.height()) / 2, ch.width(), ch.height());
            slotBox_->setGeometry(r.left() + ch.width() + 8, r.top(), r.width() - ch.width() - 8, topo);
            const int l = std::min(co.width(), r.width());
            encolhivel_->setGeometry(r.right() - l + 1, r.top() + topo + 6, l, co.height());
        }
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::poco));
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    static constexpr int margem = 6;

    void refazer() {
        const nucleo::SlotInfo &s = ui::estado().slot(std::size_t(slot_)).valor();
        const auto [primeira, segunda] = linhasCamada(s);
        primeira_->definirTexto(q(primeira));
        // An error wins over everything else and shows red even when the slot has no reference;
        // after that an empty slot is muted and a filled one amber.
        const QRgb cor = s.erro ? tema::vermelhoErro : s.ref.empty() ? tema::textoRotulo : tema::ambarClaro;
        primeira_->definirEstilo(tema::mono(11, {.cor = cor, .peso = 700}));
        segunda_->definirTexto(q(segunda));
    }

    int slot_;
    controles::Chave *chave_;
    QWidget *slotBox_;
    controles::TextoLinha *primeira_, *segunda_;
    QWidget *controles_;
    ui::Encolhivel *encolhivel_;
};

QWidget *camadasSynth() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto *topo = new QHBoxLayout;
    topo->addWidget(new controles::TextoLinha(q(t("CAMADAS: OSC + 2 TIMBRES JUNTOS")), tema::rot()), 1);
    topo->addWidget(new controles::Chave("synth.osc", q(t("OSC ANALÓGICO"))));
    l->addLayout(topo);
    // The layers differ only in letter, slot and key prefix. Slot and prefix must name the same
    // layer, or the switch would act on one and the instrument choice on the other.
    auto *a = new Camada(QStringLiteral("A"), nucleo::slotSynthA, "synth.la");
    a->setObjectName(QStringLiteral("camadaA"));
    auto *b = new Camada(QStringLiteral("B"), nucleo::slotSynthB, "synth.lb");
    b->setObjectName(QStringLiteral("camadaB"));
    l->addWidget(a);
    l->addWidget(b);
    return new controles::Painel(w);
}

QWidget *gradeKnobs(double minimo, double espaco, std::initializer_list<QWidget *> knobs) {
    auto *w = new QWidget;
    auto *c = new ui::Celulas(minimo, espaco, w);
    for (QWidget *k : knobs) c->addWidget(k);
    return w;
}

QWidget *painelOscilador() {
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto *topo = new QWidget;
    auto *f = new ui::Fluxo(8, 4, topo);
    f->addWidget(new controles::TextoLinha(QStringLiteral("OSCILLATOR SHAPE"), tema::rot()));
    // The labels repeat ondas in the same order. The readouts above the panel take their names
    // from the same synth.wave value, so the two lists have to change together.
    f->addWidget(new controles::Seletor("synth.wave", {"SAW", "SQR", "FM", "WAVE"}));
    l->addWidget(topo);
    l->addWidget(
        gradeKnobs(60, 6,
                   {new controles::KnobRotulado("synth.detune", QStringLiteral("DETUNE"), 32, tema::ciano),
                    new controles::KnobRotulado("synth.lforate", QStringLiteral("PITCH LFO"), 32, tema::ciano),
                    new controles::KnobRotulado("synth.lfodepth", QStringLiteral("LFO DEPTH"), 32, tema::ciano),
                    new controles::KnobRotulado("synth.shape", QStringLiteral("SHAPE MOD"), 32, tema::ciano),
                    new controles::KnobRotulado("synth.glide", QStringLiteral("GLIDE"), 32, tema::ciano)}));
    return new controles::Painel(w);
}

QWidget *painelFiltro() {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(coluna(
        {new controles::TextoLinha(QStringLiteral("FILTER TYPE"), tema::rot()),
         new controles::Seletor("synth.ftype", {"LP 24dB", "LP 12dB", "HP 24dB", "BP 12dB"}, {.vertical = true})}));
    // Knob and readout share one key. This column alone has a stretch, so it takes the spare width
    // and the ones beside it keep their size.
    l->addWidget(coluna({new controles::TextoLinha(QStringLiteral("CUTOFF"), tema::rot()),
                         new controles::Knob("synth.cutoff", 64, tema::ciano),
                         new controles::Valor("synth.cutoff", tema::texto, 11)}),
                 1);
    l->addWidget(coluna({new controles::KnobRotulado("synth.res", QStringLiteral("RESONANCE"), 28, tema::ciano),
                         new controles::KnobRotulado("synth.drive", QStringLiteral("DRIVE"), 28, tema::vermelho)}));
    return new controles::Painel(w);
}

QWidget *painelEnvelope() {
    auto *w = new QWidget;
    auto *l = ui::caixa<QVBoxLayout>(w, 6);
    auto *topo = new QHBoxLayout;
    topo->setSpacing(4);
    topo->addWidget(new controles::TextoLinha(QStringLiteral("AMP ENVELOPE (ADSR)"), tema::rot()), 1);
    knobComValor(*topo, QStringLiteral("VEL "), "synth.velsens", 28, tema::ambar, tema::ambar, 10);
    l->addLayout(topo);
    auto *caixa = new QWidget;
    auto *c = new QHBoxLayout(caixa);
    c->setContentsMargins(6, 6, 6, 6);
    c->setSpacing(2);
    // Each stage pairs a state key with its letter and gives a column of value, bar and letter.
    // The columns and the knob after them all have stretch 1, so the five share the width alike.
    for (const auto &[chave, letra] :
         {std::pair{"synth.a", "A"}, std::pair{"synth.d", "D"}, std::pair{"synth.s", "S"}, std::pair{"synth.r", "R"}})
        c->addWidget(
            coluna({new controles::Valor(chave, tema::texto, 9.5), new controles::BarraV(chave, tema::ciano, 10, 62),
                    new controles::TextoLinha(QString::fromLatin1(letra), tema::rot(), Qt::AlignCenter)},
                   3),
            1);
    c->addWidget(new controles::KnobRotulado("synth.fenv", QStringLiteral("FLT ENV"), 28, tema::ambar), 1);
    l->addWidget(new controles::Painel(caixa, {0, 0, 0, 0}, tema::poco));
    return new controles::Painel(w);
}

}  // namespace

// ---- Oscilloscope ----

EscopoSynth::EscopoSynth(QWidget *parent) : QWidget(parent) {
    setFixedHeight(altura);
    setMinimumWidth(60);
    nucleo::Estado &e = ui::estado();
    // The ticks keep the trace moving; wave and shape are followed as well, so a change shows
    // without waiting for a tick. update() only asks for a repaint, and Qt merges requests that
    // come before it is done.
    ui::ligar(this, {&ui::motor().ticks(), &e.n("synth.wave"), &e.n("synth.shape")}, [this] { update(); });
}

// The dark face with its faint dots: the same for every frame of a size, so drawn once.
const QImage &fundoEscopo(QSize tamanho) {
    // One image for the whole program, holding the last size asked for. The returned reference
    // points to it, so a call with another size changes what an earlier caller still holds. Scopes
    // of different sizes would redraw it in turn on every frame.
    static QImage fundo;
    // A size of 0 by 0 equals that of the null image held at the start, which then comes back as
    // it is and draws nothing.
    if (fundo.size() == tamanho) return fundo;
    fundo = QImage(tamanho, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the pixels outside the rounded corners are never
    // painted, so they must be cleared here.
    fundo.fill(Qt::transparent);
    QPainter p(&fundo);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath borda;
    borda.addRoundedRect(QRectF(QPointF(), QSizeF(tamanho)), 2, 2);
    p.fillPath(borda, QColor::fromRgba(tema::visor));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    // The dots start half a step in and stand 8 px apart: a width of 60 gets seven columns, from x
    // = 4 to x = 52.
    for (double x = 4; x < tamanho.width(); x += 8)
        for (double y = 4; y < tamanho.height(); y += 8) p.drawEllipse(QPointF(x, y), 0.6, 0.6);
    return fundo;
}

void EscopoSynth::pintar(QPainter &p, QSizeF tamanho, const std::vector<double> &valores) {
    p.drawImage(QPointF(), fundoEscopo(tamanho.toSize()));
    // The clip is set before the save() below and stays on the painter after the return, so a
    // caller that wants to draw more outside this area must save the painter first.
    p.setClipRect(QRectF(QPointF(), tamanho));
    const QPolygonF linha = caminhoEscopo(valores, tamanho);
    // Kept from frame to frame: the strip allocates nothing while it runs.
    static QImage glow, traco;
    // The glow is blurred at half size and drawn back at full: a blur has no detail to lose.
    QColor brilho = QColor::fromRgba(tema::ciano);
    brilho.setAlphaF(0.25);
    // Everything measured in pixels is halved together: the points, the 4 px line, the image size
    // and the blur's sigma, 3 to 1.5. Leaving one out would put the glow out of step with the
    // trace.
    constexpr double metade = 0.5;
    QPolygonF reduzida = linha;
    for (QPointF &ponto : reduzida) ponto *= metade;
    tema::tracoDesfocado(glow, reduzida, 4 * metade, tamanho * metade, brilho, sigmaBrilho * metade);
    // The blurred image has a margin around the line for the blur to spread into. It is measured
    // at half size and divided by 0.5 to get full pixels: a margin of 5 becomes 10, and the image
    // is drawn from -10, -10 so that the glow falls under the line.
    const double m = tema::margemDesfoque(sigmaBrilho * metade) / metade;
    p.save();
    // Smooths the enlargement to double size, which would otherwise show blocks; the save and
    // restore keep the setting to this one image.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(-m, -m, glow.width() / metade, glow.height() / metade), glow);
    p.restore();
    // The sharp line uses the same routine with a sigma of 0, at full size and with no offset. It
    // comes after the glow so that it lies on top.
    tema::tracoDesfocado(traco, linha, 1.8, tamanho, QColor::fromRgba(tema::ciano), 0);
    p.drawImage(QPointF(), traco);
}

void EscopoSynth::paintEvent(QPaintEvent *) {
    const nucleo::Motor &m = ui::motor();
    // One sounding synth voice is enough to show the engine's own samples. With none,
    // valoresEscopo gets an empty span and has just the wave and the shape to work from, so the
    // scope still follows the controls in silence.
    aoVivo_ = m.medidores().vozes[nucleo::camadaSynth] >= 1;
    const std::span<const float> amostras = aoVivo_ ? std::span<const float>(m.escopo()) : std::span<const float>();
    // The parameter is a percentage and the curve takes a fraction: 50 becomes 0.5.
    const double forma = finito(ui::estado().v("synth.shape")) / 100;
    QPainter p(this);
    pintar(p, size(), valoresEscopo(amostras, onda(), forma));
    ++pinturas_;
}

// ---- The cards ----

Cartao *cartaoSynth(int numero) {
    // The display stacks oscillator line, scope and shape line. The two text lines keep their own
    // links, so they change with their parameters and not with every frame of the scope.
    auto *visor = new QWidget;
    auto *v = new QVBoxLayout(visor);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(linhaOscilador());
    v->addWidget(new EscopoSynth);
    v->addWidget(linhaForma());
    // The rows go from what is played to how it is shaped: engine and display, sound choice,
    // layers, oscillator, then filter and envelope side by side.
    return new Cartao("synth", _num(numero) + QStringLiteral(" // SYNTH (ANALOG VIRTUAL & FM)"),
                      QStringLiteral("DUAL OSC"), false,
                      {new LinhaDupla(new FaixaMotor("synth"), new controles::Oled(visor), 5, 7, 430),
                       new timbres_motor::BotaoTimbre("synth"), camadasSynth(), painelOscilador(),
                       new LinhaDupla(painelFiltro(), painelEnvelope(), 6, 6, 470)});
}

// Uses the same frame and knob grid as the synth card but has no scope or layers: its display
// shows the sample slot, and the panels below hold filter and tone choices, then six knobs in one
// colour.
Cartao *cartaoSample(int numero) {
    auto *grupos = new QWidget;
    auto *c = new ui::Celulas(200, 12, grupos);
    c->addWidget(new controles::Grupo(
        QStringLiteral("FILTER TYPE"),
        new controles::Seletor("sample.filter", {"OFF", "VELO LP", "STATIC LP"},
                               {.cor = tema::ambarClaro, .corTextoAtivo = tema::textoAmbar, .expandir = true})));
    c->addWidget(new controles::Grupo(
        ui::tq("TIMBRE"),
        new controles::Seletor(
            "sample.tone", {"SOFT", "MID", "BRIGHT"},
            {.cor = tema::ambarClaro, .corTextoAtivo = tema::textoAmbar, .expandir = true, .deslocamento = -1})));
    const QRgb cor = tema::ambarClaro;
    return new Cartao(
        "sample", _num(numero) + QStringLiteral(" // SAMPLE SYNTH ENGINE"), QStringLiteral("IMPORT · SFZ · SF2"), false,
        {new LinhaDupla(new FaixaMotor("sample"), new OledSlot(nucleo::slotSample, tema::ambarClaro), 4, 8, 430),
         new controles::Painel(grupos),
         new controles::Painel(
             gradeKnobs(78, 6,
                        {new controles::KnobRotulado("sample.cutoff", QStringLiteral("CUTOFF"), 32, cor),
                         new controles::KnobRotulado("sample.vibrato", QStringLiteral("VIBRATO AMT"), 32, cor),
                         new controles::KnobRotulado("sample.veltrack", QStringLiteral("VEL TRACK"), 32, cor),
                         new controles::KnobRotulado("sample.offset", QStringLiteral("START OFFSET"), 32, cor),
                         new controles::KnobRotulado("sample.release", QStringLiteral("SAMPLE REL"), 32, cor),
                         new controles::KnobRotulado("sample.detune", QStringLiteral("DETUNE"), 32, cor)}))});
}

}  // namespace palco
