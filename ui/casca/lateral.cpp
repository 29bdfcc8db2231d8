/*
 * Builds the side panel as one fixed-width column: the top strip, the program display, the page
 * list and the engine figures. Its parts follow changes in two ways. The engine's light, chip and
 * block sample the engine in ler and compare it with what they last showed, while the program
 * display and the page list repaint when the state tells them to. A tap in the list goes to
 * CascaState, whose mostrar signal then brings the highlight to the new row.
 */
#include "ui/casca/lateral.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/casca/casca_state.h"
#include "ui/casca/desenho.h"
#include "ui/controles/grupo.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/texto_linha.h"

namespace casca {

namespace {

constexpr int alturaTopo = 104;
constexpr int margem = 8;

tema::Estilo estiloChip() { return tema::mono(9.5, {.cor = tema::ambar, .peso = 700}); }

QWidget *topo() {
    auto *w = new QWidget;
    casca::definirFundo(w, tema::poco);
    w->setFixedHeight(alturaTopo);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(12, 0, 12, 0);
    l->setSpacing(0);
    l->addWidget(new LuzMotor);
    l->addSpacing(8);
    auto *coluna = new QVBoxLayout;
    coluna->setSpacing(0);
    // Equal stretches above and below keep the two lines centred in the strip's fixed height.
    coluna->addStretch();
    coluna->addWidget(new controles::TextoLinha(QStringLiteral("HARDWARE UNIT"), tema::rot()));
    coluna->addWidget(new controles::Marca(15, -0.01), 0,
                      Qt::AlignLeft);  // left, without holding the column to its width
    coluna->addStretch();
    // The column takes the width that the fixed-size light and chip leave, which puts the chip
    // against the right margin.
    l->addLayout(coluna, 1);
    l->addWidget(new ChipDsp);
    return w;
}

}  // namespace

// The page list keeps a reference to estado, so estado must outlive the panel.
Lateral::Lateral(CascaState &estado, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lateral"));
    setFixedWidth(largura);
    casca::definirFundo(this, tema::superficie);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(topo());
    auto *oled = new QWidget;
    auto *l = new QVBoxLayout(oled);
    l->setContentsMargins(margem, margem, margem, margem);
    l->addWidget(new controles::Oled(new PresetRapido));
    coluna->addWidget(oled);
    coluna->addWidget(new ListaPaginas(estado));
    // Takes the spare height, which holds the engine block at the bottom.
    coluna->addStretch(1);
    coluna->addWidget(new BlocoMotor);
}

// ---- Engine light ----

namespace {
constexpr int diametroLuz = 10;
}

LuzMotor::LuzMotor(QWidget *parent) : PecaViva(parent) {
    setFixedSize(diametroLuz + 8, diametroLuz + 8);  // room for the glow
    ler();
}

bool LuzMotor::ler() {
    const bool acesa = ui::motor().ligado();
    if (acesa == acesa_) return false;
    acesa_ = acesa;
    return true;
}

// The widget is 18 px across for a 10 px light, so an offset of 4 centres it and leaves 4 px of
// glow on each side.
void LuzMotor::pintar(QPainter &p) { controles::Led::pintar(p, {4, 4}, diametroLuz, tema::verde, acesa_); }

// ---- DSP chip ----

ChipDsp::ChipDsp(QWidget *parent) : PecaViva(parent) {
    // Sized once for a three-digit load plus 6 px on each side, so a change from 9% to 10% does
    // not lay the strip out again.
    setFixedSize(tema::larguraLinha(QStringLiteral("DSP 100%"), estiloChip()) + 12, 20);
    ler();
}

// Compares the rounded text and not the raw load: 0.421 and 0.424 both read DSP 42%, so moving
// between them costs no repaint.
bool ChipDsp::ler() {
    const QString texto = QStringLiteral("DSP %1%").arg(std::lround(ui::motor().medidores().carga * 100));
    if (texto == texto_) return false;
    texto_ = texto;
    setAccessibleName(texto_);
    return true;
}

void ChipDsp::pintar(QPainter &p) {
    casca::pintarCaixa(p, rect(), {.fundo = tema::elevado});
    casca::pintarTexto(p, rect(), texto_, estiloChip());
}

// ---- Engine block ----

namespace {

constexpr int margemBloco = 12;
constexpr int alturaBarra = 4;

}  // namespace

BlocoMotor::BlocoMotor(QWidget *parent) : PecaViva(parent) {
    // Adds up what pintar stacks: margin, label line, 3 px, value line, 4 px, bar, margin. A
    // change to the spacing in one place needs the same change in the other.
    setFixedSize(Lateral::largura, margemBloco + int(std::ceil(tema::rot().alturaLinha)) + 3 +
                                       int(std::ceil(tema::mono(11).alturaLinha)) + 4 + alturaBarra + margemBloco);
    ler();
}

bool BlocoMotor::ler() {
    const nucleo::Motor &m = ui::motor();
    const QString formato = QStringLiteral("%1kHz | %2 qd").arg(m.taxa() / 1000).arg(m.blocoAudio());
    const QString tempo = QStringLiteral("%1 ms").arg(m.latenciaMs(), 0, 'f', 1);
    // Clamped so that a load above 100% fills the track without running past it.
    const double carga = std::clamp(m.medidores().carga, 0.0, 1.0);
    // The bar counts as changed once it moves half a pixel, reckoned on the widget's full width.
    // At 300 px, a change of 0.001 is 0.3 px and is skipped, while 0.002 is 0.6 px and is taken.
    // carga_ keeps the last accepted load, so slow drifts add up until they show.
    if (formato == formato_ && tempo == tempoBloco_ && std::abs(carga - carga_) * width() < 0.5) return false;
    formato_ = formato;
    tempoBloco_ = tempo;
    carga_ = carga;
    return true;
}

void BlocoMotor::pintar(QPainter &p) {
    p.fillRect(rect(), QColor::fromRgba(tema::poco));
    const QRectF area = QRectF(rect()).adjusted(margemBloco, margemBloco, -margemBloco, -margemBloco);
    const tema::Estilo r = tema::rot();
    const tema::Estilo valor = tema::mono(11, {.cor = tema::cianoClaro});
    double y = area.top();
    casca::pintarTexto(p, QRectF(area.left(), y, area.width(), r.alturaLinha), QStringLiteral("ENGINE SPEC"), r,
                       Qt::AlignLeft | Qt::AlignVCenter);
    // Label and value share one rectangle and differ in alignment, here and on the line below.
    casca::pintarTexto(p, QRectF(area.left(), y, area.width(), r.alturaLinha), formato_, tema::rot(tema::ambarClaro),
                       Qt::AlignRight | Qt::AlignVCenter);
    y += std::ceil(r.alturaLinha) + 3;
    const double alturaValor = std::ceil(valor.alturaLinha);
    casca::pintarTexto(p, QRectF(area.left(), y, area.width(), alturaValor), ui::tq("Bloco de áudio"),
                       tema::rot(tema::textoSecundario), Qt::AlignLeft | Qt::AlignVCenter);
    casca::pintarTexto(p, QRectF(area.left(), y, area.width(), alturaValor), tempoBloco_, valor,
                       Qt::AlignRight | Qt::AlignVCenter);
    y += alturaValor + 4;
    const QRectF trilho(area.left(), y, area.width(), alturaBarra);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::contorno));
    p.drawRoundedRect(trilho, 2, 2);
    p.setBrush(QColor::fromRgba(tema::ciano));
    // The fill is the track's width times the load: 0.25 of a 200 px track gives 50 px. At zero
    // the track shows alone.
    if (carga_ > 0) p.drawRoundedRect(QRectF(trilho.topLeft(), QSizeF(trilho.width() * carga_, alturaBarra)), 2, 2);
}

// ---- Quick program display ----

namespace {

tema::Estilo estiloNomeGrande() { return tema::mono(15, {.cor = tema::ciano, .peso = 700}); }

// The part after the last space, so "BANK A 12" gives "12"; a text without spaces comes back
// whole.
QString ultimaPalavra(const std::string &texto) { return ui::q(texto).section(QLatin1Char(' '), -1); }

}  // namespace

PresetRapido::PresetRapido(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nucleo::Estado &e = ui::estado();
    // The widget keeps no copy of what it shows: a change in one of these sources makes paintEvent
    // read the state afresh. Anything new drawn there needs a source in this list that changes
    // with it.
    ui::ligar(this,
              {&e.presetAtual, &e.contadorCfg, &e.editado, &e.slot(nucleo::slotPiano), &e.slot(nucleo::slotSample)},
              [this] {
                  setAccessibleName(nome());
                  update();
              });
    // Set here as well, so the name exists before any of the sources changes.
    setAccessibleName(nome());
}

// The last word of the preset's label, two spaces, then the preset's name, or a dash when the
// current number has no preset.
QString PresetRapido::nome() const {
    const nucleo::Estado &e = ui::estado();
    const nucleo::Preset *p = e.preset(e.presetAtual.valor());
    return ultimaPalavra(e.rotuloPreset()) + QStringLiteral("  ") + (p ? ui::q(p->nome) : QStringLiteral("—"));
}

QString PresetRapido::instrumentos() const {
    const nucleo::Estado &e = ui::estado();
    return ui::q(e.slot(nucleo::slotPiano).valor().nome + " + " + e.slot(nucleo::slotSample).valor().nome);
}

// The three lines of paintEvent and the 2 px gap under the first. The vertical policy is fixed, so
// this is the real height, while the width of 200 is a starting point that the layout may stretch.
QSize PresetRapido::sizeHint() const {
    return {200, int(std::ceil(tema::rot().alturaLinha)) + 2 + int(std::ceil(estiloNomeGrande().alturaLinha)) +
                     int(std::ceil(tema::rot().alturaLinha))};
}

void PresetRapido::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const nucleo::Estado &e = ui::estado();
    const tema::Estilo r = tema::rot();
    const double alturaRot = std::ceil(r.alturaLinha);
    QRectF linha(0, 0, width(), alturaRot);
    const QString fonte =
        QStringLiteral(" ") + (e.setlist.empty() ? QStringLiteral("BANK") : QStringLiteral("SETLIST"));
    const QString editado = e.editado ? ui::tq("EDITADO  ") : QString();
    // The first line is laid out from the right: the source word, the edited mark to its left,
    // then the title in what remains. Each width is measured so the next text ends where the last
    // begins, and the title is the one that gives way when room is short. The blanks inside the
    // strings are the gaps.
    const int larguraFonte = tema::larguraLinha(fonte, r);
    casca::pintarTexto(p, linha, fonte, tema::rot(tema::cianoClaro), Qt::AlignRight | Qt::AlignVCenter);
    casca::pintarTexto(p, linha.adjusted(0, 0, -larguraFonte, 0), editado, tema::rot(tema::vermelho),
                       Qt::AlignRight | Qt::AlignVCenter);
    casca::pintarTexto(p, linha.adjusted(0, 0, -larguraFonte - tema::larguraLinha(editado, r), 0),
                       QStringLiteral("QUICK PRESET"), r, Qt::AlignLeft | Qt::AlignVCenter);
    const tema::Estilo grande = estiloNomeGrande();
    const QRectF nomeArea(0, alturaRot + 2, width(), std::ceil(grande.alturaLinha));
    casca::pintarTexto(p, nomeArea, nome(), grande, Qt::AlignLeft | Qt::AlignVCenter);
    casca::pintarTexto(p, QRectF(0, nomeArea.bottom(), width(), alturaRot), instrumentos(),
                       tema::rot(tema::textoSecundario), Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- Page list ----

ListaPaginas::ListaPaginas(CascaState &estado, QWidget *parent) : QWidget(parent), estado_(estado) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The page number in the signal is dropped, since paintEvent asks estado_ for it; tela() must
    // already give the new page when mostrar is emitted.
    connect(&estado_, &CascaState::mostrar, this, qOverload<>(&QWidget::update));
    auto *g = new ui::Gestos(this);
    // The tap callback gets no position, so the press records the row it hit. Resetting to -1
    // first keeps a press outside the rows from opening the row of an earlier one.
    g->aoPressionar = [this](QPointF ponto) {
        pressionada_ = -1;
        for (int i = 0; i < int(paginas.size()); ++i)
            if (areaDaPagina(i).contains(ponto.toPoint())) pressionada_ = i;
    };
    g->aoTocar = [this] {
        if (pressionada_ >= 0) estado_.irPara(pressionada_);
    };
}

// Painting and hit testing both use this, so a row is pressed exactly where it is drawn. The rows
// follow one another without gaps.
QRect ListaPaginas::areaDaPagina(int i) const { return {0, i * alturaEntrada, width(), alturaEntrada}; }

QSize ListaPaginas::sizeHint() const { return {Lateral::largura, int(paginas.size()) * alturaEntrada}; }

void ListaPaginas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    for (int i = 0; i < int(paginas.size()); ++i) {
        const bool atual = i == estado_.tela();
        const QRect area = areaDaPagina(i);
        if (atual) p.fillRect(area, QColor::fromRgba(tema::contorno));
        // The right side gives up the 16 px margin, the 6 px light and an 8 px gap, so a long
        // label is cut short before it reaches the light.
        const QRect texto = area.adjusted(16, 0, -16 - 6 - 8, 0);
        casca::pintarTexto(
            p, texto, QString::fromUtf8(paginas[i].rotulo),
            tema::mono(11, {.cor = atual ? tema::cianoClaro : tema::textoSecundario, .peso = atual ? 700 : 500}),
            Qt::AlignLeft | Qt::AlignVCenter);
        // Subtracting 3, half the light's diameter, centres it on the row. The light is drawn on
        // every row, lit only on the current one.
        controles::Led::pintar(p, {double(area.right() - 16 - 6), area.center().y() - 3.0}, 6, tema::vermelho, atual);
    }
}

}  // namespace casca
