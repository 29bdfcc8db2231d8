/*
 * Builds the piano card, with its lid selector and a cut-off knob that depends on the lid. The
 * state value piano.lid ties them together: a tap on a cell writes it, and the links then make
 * SeletorTampa fade from the old cell to the new one and KnobTampa swap its knob for that of the
 * new position. Everything drawn or named for a position is picked by an index from 0 to 2, which
 * posicaoTampa takes from the state.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "nucleo/estado/estado.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/celulas.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/controles/chave.h"
#include "ui/controles/grupo.h"
#include "ui/controles/knob_rotulado.h"
#include "ui/controles/painel.h"
#include "ui/controles/seletor.h"
#include "ui/palco/cartao.h"
#include "ui/palco/cartoes.h"
#include "ui/palco/faixa_motor.h"
#include "ui/palco/linha_dupla.h"
#include "ui/palco/oled_slot.h"
#include "ui/palco/regras.h"
#include "ui/tema/brilho.h"

namespace palco {
namespace {

constexpr std::array<const char *, 3> nomesTampa{"CLOSED", "HALF", "OPEN"};
// Radians, as std::cos and std::sin need: 0.23 is about 13 degrees and 0.56 about 32. The names,
// angles and cut-off keys share one index.
constexpr std::array<double, 3> angulosTampa{0.0, 0.23, 0.56};
constexpr std::array<const char *, 3> cortesTampa{"piano.lidcut0", "piano.lidcut1", "piano.lidcut2"};
constexpr QSizeF icone{46, 24};
constexpr int espacoCelulas = 2, alturaCelula = 50;
constexpr QRgb fundoSelecionada = tema::contorno, fundoCelula = tema::corpo;

// Rounds first and clamps after, so the result can index the arrays of three directly: 1.4 gives
// 1, and 2.7 rounds to 3 and comes back to 2.
int posicaoTampa() { return int(std::clamp(std::lround(ui::estado().v("piano.lid")), 0L, 2L)); }

}  // namespace

// Draws the piano from the side: body, two legs, lid and prop. Positions are fractions of the
// size, so the drawing scales, while the pen widths stay fixed. It changes the painter's pen and
// doesn't put it back. A position outside 0 to 2 is drawn with the nearest angle.
void pintarTampa(QPainter &p, QSizeF tamanho, int posicao, QColor cor) {
    const double w = tamanho.width(), h = tamanho.height();
    const double a = angulosTampa.at(std::size_t(std::clamp(posicao, 0, 2)));
    const QPen traco(cor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath corpo;
    corpo.moveTo(0.08 * w, 0.56 * h);
    corpo.lineTo(0.84 * w, 0.56 * h);
    corpo.quadTo(0.92 * w, 0.56 * h, 0.92 * w, 0.66 * h);
    corpo.quadTo(0.92 * w, 0.76 * h, 0.84 * w, 0.76 * h);
    corpo.lineTo(0.08 * w, 0.76 * h);
    corpo.closeSubpath();
    QColor preenchimento = cor;
    preenchimento.setAlphaF(cor.alphaF() * 0.35);
    p.fillPath(corpo, preenchimento);
    p.strokePath(corpo, traco);
    p.setPen(traco);
    p.drawLine(QPointF(0.14 * w, 0.76 * h), QPointF(0.14 * w, 0.98 * h));
    p.drawLine(QPointF(0.78 * w, 0.76 * h), QPointF(0.78 * w, 0.98 * h));
    const QPointF dobradica(0.08 * w, 0.56 * h - 1.2);
    p.setPen(QPen(cor, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The lid turns about its left end. Its rise is subtracted because y grows downwards: at 46 px
    // wide it is 0.84 * 46 = 38.64 long, and at HALF its tip goes up 38.64 * sin(0.23), about 8.8
    // px.
    p.drawLine(dobradica, dobradica + QPointF(0.84 * w * std::cos(a), -0.84 * w * std::sin(a)));
    // A closed lid has no prop. Otherwise the prop stands 72 % of the lid's length from the hinge
    // and takes the same 72 % of the tip's rise.
    if (posicao > 0) {
        const double x = 0.08 * w + 0.72 * 0.84 * w;
        p.setPen(QPen(cor, 1.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, 0.56 * h), QPointF(x, 0.56 * h - 1.2 - 0.72 * 0.84 * w * std::sin(a)));
    }
}

// ---- Lid selector ----

SeletorTampa::SeletorTampa(QWidget *parent)
    : QWidget(parent), escolhida_(posicaoTampa()), transicao_(transicaoMs, [this] { update(); }) {
    // Leaves margemBrilho free above and below the 50 px cells, because the glow around the chosen
    // one is painted inside this widget.
    setMinimumHeight(alturaCelula + 2 * margemBrilho);
    setCursor(Qt::PointingHandCursor);
    for (int i = 0; i < 3; ++i) {
        // Each cell is announced as a button of its own, where it is drawn.
        auto *c = celulas_[std::size_t(i)] = new QWidget(this);
        ui::comoBotao(c);
        c->setAccessibleName(QStringLiteral("LID ") + QString::fromLatin1(nomesTampa[std::size_t(i)]));
        // The cells are there for accessibility and paint nothing. Without this flag they would
        // lie over the selector and take the presses meant for its gestures.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto *g = new ui::Gestos(this);
    auto ponto = std::make_shared<QPointF>();
    // The tap callback gets no position, so the press leaves it here. The cell where the finger
    // went down is the one chosen; a tap in a gap or in the glow's margin hits none and changes
    // nothing.
    g->aoPressionar = [ponto](QPointF p) { *ponto = p; };
    g->aoTocar = [this, ponto] {
        for (int i = 0; i < 3; ++i)
            if (celula(i).contains(*ponto)) ui::estado().set("piano.lid", i);
    };
    // escolhida_ already holds the state's position, so this first call starts no transition; it
    // just marks the chosen cell as selected.
    mudou();
    ui::ligar(this, {&ui::estado().n("piano.lid")}, [this] { mudou(); });
}

void SeletorTampa::mudou() {
    const int agora = posicaoTampa();
    if (agora != escolhida_) {
        // The old position has to be saved before it is overwritten, since nivel fades that cell
        // out while the new one comes in. An unchanged position leaves a running transition alone.
        anterior_ = escolhida_;
        escolhida_ = agora;
        if (isVisible()) transicao_.iniciar();  // nobody sees a hidden one move
    }
    for (int i = 0; i < 3; ++i) ui::definirSelecionado(celulas_[std::size_t(i)], i == escolhida_);
    update();
}

void SeletorTampa::resizeEvent(QResizeEvent *) {
    for (int i = 0; i < 3; ++i) celulas_[std::size_t(i)]->setGeometry(celula(i).toRect());
}

double SeletorTampa::nivel(int posicao) const {
    // The two levels add up to 1: at t = 0.25 the new cell is at 0.25, the one just left at 0.75
    // and the third at 0.
    const double t = transicao_.progresso();
    if (posicao == escolhida_) return t;
    return posicao == anterior_ ? 1 - t : 0;
}

QSize SeletorTampa::sizeHint() const { return {3 * 64 + 2 * espacoCelulas + 2 * margemBrilho, minimumHeight()}; }

QRectF SeletorTampa::celula(int posicao) const {
    // Three cells, two gaps and two margins fill the width exactly. At the width of sizeHint this
    // gives back 64 px for each cell. Painting, hit test and accessible cells all take their
    // rectangles from here, so they agree.
    const double largura = (width() - 2.0 * margemBrilho - 2 * espacoCelulas) / 3;
    return {margemBrilho + posicao * (largura + espacoCelulas), double(margemBrilho), largura,
            double(height() - 2 * margemBrilho)};
}

void SeletorTampa::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF c = celula(i);
        const double n = nivel(i);
        if (n > 0) {
            // The glow's blur is cached at full strength and drawn fainter while it fades.
            p.setOpacity(n);
            tema::pintarSombras(p, c.topLeft(), {.tamanho = c.size(), .raio = 2}, tema::brilho(tema::ciano, 0.3));
            p.setOpacity(1);
        }
        QColor borda = QColor::fromRgba(tema::ciano);
        borda.setAlphaF(float(n));
        p.setPen(n > 0 ? QPen(borda, 1) : Qt::NoPen);
        p.setBrush(tema::misturar(fundoCelula, fundoSelecionada, n));
        p.drawRoundedRect(c.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        // Icon, text colour and weight switch at once; only the glow, border and fill follow the
        // fading level n.
        const bool sel = i == escolhida_;
        const QColor cor = QColor::fromRgba(sel ? tema::cianoClaro : tema::textoRotulo);
        // The icon is drawn from its own origin, so the painter is moved there and must be
        // restored before the text, which uses the widget's coordinates.
        p.save();
        p.translate(c.center().x() - icone.width() / 2, c.top() + 6);
        pintarTampa(p, icone, i, cor);
        p.restore();
        p.setPen(cor);
        p.setFont(tema::fonteMono(8.5, sel ? 700 : 500));
        // The name gets what is left under the icon: in a 50 px cell 6 + 24 = 30 are taken and 20
        // remain.
        tema::desenharTexto(
            p, QRectF(c.left(), c.top() + 6 + icone.height(), c.width(), c.bottom() - c.top() - 6 - icone.height()),
            Qt::AlignCenter, QString::fromLatin1(nomesTampa[std::size_t(i)]));
    }
}

// ---- Lid cut-off knob ----

KnobTampa::KnobTampa(QWidget *parent) : QWidget(parent) {
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    refazer();
    ui::ligar(this, {&ui::estado().n("piano.lid")}, [this] { refazer(); });
}

void KnobTampa::refazer() {
    const int k = posicaoTampa();
    // Keeps the knob when the position is the same; rebuilding it would break off a drag on it.
    // The first call, from the constructor, builds the knob only because posicao_ doesn't yet hold
    // the current position.
    if (k == posicao_) return;
    posicao_ = k;
    // Deleting a widget also takes it out of its layout, so the new knob lands in an empty one.
    // The link follows piano.lid and not the cut-off keys, so turning the knob doesn't lead to its
    // own deletion here.
    delete knob_;
    knob_ = new controles::KnobRotulado(cortesTampa[std::size_t(k)], QStringLiteral("LID CUTOFF"), 32, tema::cianoClaro,
                                        tema::cianoClaro);
    knob_->setObjectName(QStringLiteral("lidcut%1").arg(k));
    layout()->addWidget(knob_);
}

// ---- The card ----

Cartao *cartaoPiano(int numero) {
    // The two controls share the row's width 5 to 6, the larger part going to the pedal switch
    // with its longer label.
    auto *dinamica = new QWidget;
    auto *linhaDinamica = new QHBoxLayout(dinamica);
    linhaDinamica->setContentsMargins(0, 0, 0, 0);
    linhaDinamica->setSpacing(6);
    linhaDinamica->addWidget(
        new controles::Seletor(
            "piano.dyn", {"1", "2", "3"},
            {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho, .expandir = true, .deslocamento = 1}),
        5);
    linhaDinamica->addWidget(
        new controles::Chave("piano.soft", QStringLiteral("SOFT PEDAL"), tema::ambar, tema::textoAmbar, true), 6);

    auto *grupos = new QWidget;
    auto *celulas = new ui::Celulas(200, 12, grupos);
    celulas->addWidget(new controles::Grupo(QStringLiteral("LID"), new SeletorTampa));
    celulas->addWidget(new controles::Grupo(QStringLiteral("DYNAMICS"), dinamica));

    auto *knobs = new QWidget;
    auto *gradeKnobs = new ui::Celulas(68, 6, knobs);
    gradeKnobs->addWidget(new controles::KnobRotulado("piano.noise", QStringLiteral("KEY NOISE"), 32, tema::ciano));
    gradeKnobs->addWidget(new controles::KnobRotulado("piano.release", QStringLiteral("RELEASE"), 32, tema::ciano));
    gradeKnobs->addWidget(new controles::KnobRotulado("piano.reson", QStringLiteral("PEDAL RESON"), 32,
                                                      tema::ambarClaro, tema::ambarClaro));
    gradeKnobs->addWidget(new KnobTampa);
    gradeKnobs->addWidget(
        new controles::KnobRotulado("piano.detune", QStringLiteral("DETUNE"), 32, tema::ambar, tema::ambar));

    // The true asks Cartao for the highlighted red frame, unlike the other cards built in these
    // sources.
    return new Cartao("piano", _num(numero) + QStringLiteral(" // PIANO ENGINE"), QStringLiteral("MULTI-SAMPLE"), true,
                      {new LinhaDupla(new FaixaMotor("piano"), new OledSlot(nucleo::slotPiano, tema::ciano), 4, 8, 430),
                       new controles::Painel(grupos), new controles::Painel(knobs)});
}

}  // namespace palco
