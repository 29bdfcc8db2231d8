/*
 * Shows the current program between two step arrows, with a comparison button and a save button
 * after it. The widgets hold no program data of their own beyond the label's two cached texts:
 * taps call the shared state or open the save dialog, and the observed values then bring each
 * widget up to date. The edited flag drives three of them at once: it marks and recolours the
 * label, brings up A/B and starts the save button's blinking. Widgets whose text can change width
 * call updateGeometry() as well as update(), so the row is laid out again before they are drawn.
 */
#include "ui/casca/seletor_preset.h"

#include <QHBoxLayout>
#include <QPainter>

#include "nucleo/base/idioma.h"
#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/casca/cabecalho.h"
#include "ui/casca/desenho.h"
#include "ui/casca/travavel.h"
#include "ui/programas/dialogos.h"
#include "ui/tema/brilho.h"

namespace casca {

namespace {

constexpr int margemTexto = 8;

using ui::tq;

tema::Estilo estiloBotao(QRgb cor) { return tema::mono(10.5, {.cor = cor, .espaco = 0.06, .peso = 700}); }

// "<" or ">": a 30 x 28 box that steps through the programs.
class SetaPreset final : public QWidget {
public:
    SetaPreset(QString glifo, int delta) : glifo_(std::move(glifo)) {
        setFixedSize(30, SeletorPreset::altura);
        setAccessibleName(glifo_);
        setCursor(Qt::PointingHandCursor);
        auto *g = new ui::Gestos(this);
        // Captures only the step, by value. The arrow changes nothing on screen itself; the label
        // hears of the new program through its own observers.
        g->aoTocar = [delta] { ui::estado().passo(delta); };
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        casca::pintarCaixa(p, rect(), {.fundo = tema::superficie});
        casca::pintarTexto(p, rect(), glifo_, tema::mono(12));
    }

private:
    QString glifo_;
};

}  // namespace

// ---- Selector ----

SeletorPreset::SeletorPreset(std::function<void()> acaoRotulo, bool expandir, QWidget *parent)
    : QWidget(parent), rotulo_(new RotuloPreset(std::move(acaoRotulo))) {
    auto *linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addWidget(new SetaPreset(QStringLiteral("<"), -1));
    linha->addWidget(rotulo_, 1);
    linha->addWidget(new SetaPreset(QStringLiteral(">"), 1));
    linha->addSpacing(4);
    // A/B and save sit in one plain widget so that a single Travavel, bound to telaTravada, wraps
    // both. The arrows and the label stay outside it.
    auto *botoes = new QWidget;
    auto *linhaBotoes = new QHBoxLayout(botoes);
    linhaBotoes->setContentsMargins(0, 0, 0, 0);
    linhaBotoes->setSpacing(0);
    linhaBotoes->addWidget(new BotaoAB);
    linhaBotoes->addWidget(new BotaoSalvar);
    linha->addWidget(new Travavel(botoes, ui::estado().telaTravada));
    definirExpandir(expandir);
}

// Expanding lifts the label's width limit and lets it take the spare room; otherwise it stops at
// larguraMaxima and the selector asks for no more than its hint. Both policies must change
// together, or the row would hold back the label or stretch without it.
void SeletorPreset::definirExpandir(bool expandir) {
    rotulo_->setMaximumWidth(expandir ? QWIDGETSIZE_MAX : RotuloPreset::larguraMaxima);
    rotulo_->setSizePolicy(expandir ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    setSizePolicy(expandir ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// ---- Label ----

namespace {

tema::Estilo estiloLugar() { return tema::mono(11, {.cor = tema::ambar, .peso = 700}); }
tema::Estilo estiloNome(bool editado) { return tema::rot(editado ? tema::vermelho : tema::textoSecundario); }

}  // namespace

RotuloPreset::RotuloPreset(std::function<void()> acao, QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = std::move(acao);
    nucleo::Estado &e = ui::estado();
    // contadorCfg is watched as well because the place or the name can change while the same
    // program stays current.
    ui::ligar(this, {&e.presetAtual, &e.contadorCfg, &e.editado}, [this] { ler(); });
    ler();
}

// Read once per change, not at every repaint: the place of a program in a long setlist is sought.
void RotuloPreset::ler() {
    const nucleo::Estado &e = ui::estado();
    // The current index may match no program: preset() then gives null and the name becomes a
    // dash. An edited program called Pad reads "* Pad".
    const nucleo::Preset *p = e.preset(e.presetAtual.valor());
    QString lugar = ui::q(e.rotuloPreset());
    QString nome = QString::fromUtf8(e.editado.valor() ? "* " : "") + (p ? ui::q(p->nome) : QStringLiteral("—"));
    // Unchanged texts stop here, sparing the row a new layout and the label a repaint. The edited
    // flag needs no check of its own, since it shows in the name as the "* " prefix.
    if (lugar == lugar_ && nome == nome_) return;  // every save of the configuration asks
    lugar_ = std::move(lugar);
    nome_ = std::move(nome);
    setAccessibleName(lugar_ + QLatin1Char(' ') + nome_);
    updateGeometry();  // a longer name asks the row for its room
    update();
}

// The wider of the two lines decides, plus 8 px on each side, up to larguraMaxima. Lines of 60 and
// 90 px ask for 90 + 16 = 106.
QSize RotuloPreset::sizeHint() const {
    const int largura = std::max(tema::larguraLinha(lugar(), estiloLugar()),
                                 tema::larguraLinha(nome(), estiloNome(ui::estado().editado)));
    return {std::min(largura + 2 * margemTexto, larguraMaxima), SeletorPreset::altura};
}

void RotuloPreset::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const tema::Estilo a = estiloLugar(), b = estiloNome(ui::estado().editado);
    // Centres the two lines as one block: at a height of 28, lines of 14 and 12 px leave 2, so the
    // first starts at y = 1 and the second at 15.
    const double y = (height() - a.alturaLinha - b.alturaLinha) / 2;
    const double largura = width() - 2 * margemTexto;
    casca::pintarTexto(p, QRectF(margemTexto, y, largura, a.alturaLinha), lugar(), a, Qt::AlignLeft | Qt::AlignVCenter);
    casca::pintarTexto(p, QRectF(margemTexto, y + a.alturaLinha, largura, b.alturaLinha), nome(), b,
                       Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- A/B ----

BotaoAB::BotaoAB(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [] { ui::estado().alternarAB(); };
    nucleo::Estado &e = ui::estado();
    ui::ligar(this, {&e.editado, &e.comparando}, [this] { refazer(); });
    refazer();
}

QString BotaoAB::rotulo() const { return ui::estado().comparando ? tq("SALVO ▸ EDIÇÃO") : QStringLiteral("A/B"); }

void BotaoAB::refazer() {
    const nucleo::Estado &e = ui::estado();
    // Stays up during a comparison even if the edited flag is off by then, as it is the way back
    // to the edit. With neither, it is hidden and takes no room in the row.
    setVisible(e.comparando || e.editado);
    setToolTip(e.comparando ? tq("Ouvindo o som SALVO — toque para voltar à sua edição")
                            : tq("Comparar: ouvir o som salvo sem perder a edição"));
    setAccessibleName(rotulo());
    updateGeometry();
    update();
}

// The extra 4 px are the gap that paintEvent() leaves blank to the right of the box; the two
// numbers must stay equal or the text loses its margins.
QSize BotaoAB::sizeHint() const {
    return {tema::larguraLinha(rotulo(), estiloBotao(tema::texto)) + 2 * margemTexto + 4, SeletorPreset::altura};
}

void BotaoAB::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool comparando = ui::estado().comparando;
    const QRectF caixa(0, 0, width() - 4, height());  // 4 px of space after it
    if (comparando)
        casca::pintarCaixa(p, caixa, {.fundo = tema::ambar, .borda = tema::ambar});
    else
        casca::pintarCaixa(p, caixa, {.fundo = tema::superficie, .borda = tema::contorno});
    casca::pintarTexto(p, caixa, rotulo(), estiloBotao(comparando ? tema::textoAmbar : tema::textoSecundario));
}

// ---- Save ----

BotaoSalvar::BotaoSalvar(QWidget *parent)
    : QWidget(parent),
      // Lit, its glow spreads over the header's rows, not only the selector's tight box.
      halo_(new tema::Halo(
          this, casca::margemBrilho(), [this](QPainter &p) { pintarCaixa(p); },
          [this]() -> QWidget * {
              // Looks for the Cabecalho each time it is called rather than in the constructor,
              // where the button has no place in the header yet. Outside a header the climb ends
              // in null.
              QWidget *w = parentWidget();
              while (w && !qobject_cast<Cabecalho *>(w)) w = w->parentWidget();
              return w;
          })) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] { programas::dialogoSalvar(this); };
    ui::estado().editado.observar(this, [this] { ajustarPisca(); });
    // Sets the tooltip and the blinking for a program that is already edited when the button is
    // created.
    ajustarPisca();
}

BotaoSalvar::~BotaoSalvar() = default;

// Lit takes both an edited program and the bright half of the blink; fase_ rests at true while
// nothing is edited, so it can't be read alone.
bool BotaoSalvar::aceso() const { return ui::estado().editado && fase_; }

// Starts or stops the blinking to match the edited flag. The check on pisca_ keeps a repeated
// notice from starting a second timer and upsetting the rhythm.
void BotaoSalvar::ajustarPisca() {
    const bool editado = ui::estado().editado;
    if (editado && !pisca_) {
        pisca_ = ui::relogio().repetir(piscaMs, [this] {
            fase_ = !fase_;
            // The phase goes on turning while the button is hidden; only the drawing is skipped.
            if (isVisible()) mudou();
        });
    } else if (!editado) {
        pisca_.reset();
        // Back to the bright phase, so the next edit lights the button at once instead of after
        // one interval.
        fase_ = true;
    }
    setToolTip(editado ? tq("Som editado — salvar (⌘S / Ctrl+S)") : tq("Salvar programa (⌘S / Ctrl+S)"));
    mudou();
}

// The glow is drawn by the halo, apart from this widget, so both have to be told or box and glow
// would fall out of step.
void BotaoSalvar::mudou() {
    update();
    halo_->atualizar();
}

QSize BotaoSalvar::sizeHint() const {
    return {tema::larguraLinha(tq("SALVAR"), estiloBotao(tema::texto)) + 2 * margemTexto, SeletorPreset::altura};
}

// Drawn from two places, the halo's callback and paintEvent(), so the glow matches the box. The
// red border stays through the dark half of the blink, and the fill and glow come and go.
void BotaoSalvar::pintarCaixa(QPainter &p) const {
    const bool aceso = this->aceso();
    casca::pintarCaixa(p, rect(),
                       {.fundo = aceso ? tema::vermelho : tema::superficie,
                        .borda = ui::estado().editado ? tema::vermelho : tema::contorno,
                        .brilho = aceso ? std::optional<QRgb>(tema::vermelho) : std::nullopt});
}

void BotaoSalvar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const bool editado = ui::estado().editado, aceso = this->aceso();
    pintarCaixa(p);
    // Three states: the text colour for a red fill while lit, red on the plain surface in the dark
    // half, and the secondary colour when there is nothing to save.
    casca::pintarTexto(p, rect(), tq("SALVAR"),
                       estiloBotao(aceso     ? tema::textoVermelho
                                   : editado ? tema::vermelho
                                             : tema::textoSecundario));
}

}  // namespace casca
