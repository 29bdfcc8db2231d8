/*
 * Lays out the bottom row, saves snapshots, starts and stops recording, and draws the split points
 * as a strip of boxes. Rodape builds both the wide and the narrow content once and afterwards only
 * shows, hides or relabels pieces when the window class changes. GrupoSplit keeps no list of its
 * boxes: pecas() works them out from the program state, and sizing, hit testing, the accessible
 * name and painting all go through it, so they agree. The recording outcome arrives later through
 * a task, and is judged against the state noted before the request.
 */
#include "ui/casca/rodape.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/encolhivel.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/casca/desenho.h"
#include "ui/casca/vu.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"

namespace casca {

using ui::q;

namespace {

// Above and below the row's pieces, where the window's height allows.
constexpr int margemVertical = 6;

}  // namespace

// The pieces are created without a parent here; adding them to the layout of this widget makes
// them its children, which then go with it.
Rodape::Rodape(bool compacto, bool estreito, QWidget *parent)
    : QWidget(parent),
      split_(new GrupoSplit(compacto)),
      vu_(new Vu),
      snapshot_(new controles::Botao(QStringLiteral("SNAPSHOT"), false, [this] { tirarSnapshot(); },
                                     {.cor = tema::ciano, .corTextoAtivo = tema::textoCiano, .tamanho = 9.5})),
      gravar_(new controles::Botao(QStringLiteral("LIVE REC"), true, [this] { alternarGravacao(); },
                                   {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho, .tamanho = 9.5})) {
    setObjectName(QStringLiteral("rodape"));
    casca::definirFundo(this, tema::poco);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *l = new QHBoxLayout(this);
    l->setSpacing(0);
    legenda_ = new controles::TextoLinha(QStringLiteral("ZONE SPLIT "), tema::rot());
    auto *oitava = casca::linhaDe({new controles::TextoLinha(QStringLiteral("OCT "), tema::rot()),
                                   casca::passoCompacto("master.octave", tema::texto)},
                                  0);
    auto *conteudo = casca::linhaDe({legenda_, split_, oitava}, 0);
    // The legend is item 0 and the split group item 1, so index 2 puts the 8 px just before the
    // octave. The row itself has no spacing, since the legend carries its own trailing blank.
    static_cast<QHBoxLayout *>(conteudo->layout())->insertSpacing(2, 8);
    areaSplit_ = casca::rolagemHorizontal(conteudo, tema::poco);
    areaEstreita_ = new ui::Encolhivel(casca::passoCompacto("master.transpose", tema::textoSecundario));
    l->addWidget(areaSplit_, 1);
    l->addWidget(areaEstreita_, 1);
    l->addSpacing(8);
    l->addWidget(vu_);
    l->addSpacing(8);
    l->addWidget(snapshot_);
    l->addSpacing(4);
    l->addWidget(gravar_);
    const nucleo::Motor &motor = ui::motor();
    // Label and colours follow the engine's recording state, not the tap, so a start that is
    // refused leaves LIVE REC in place.
    ui::ligar(gravar_, {&motor.gravando()}, [this] {
        const bool gravando = ui::motor().gravando();
        gravar_->definirRotulo(gravando ? QStringLiteral("■ STOP REC") : QStringLiteral("LIVE REC"));
        gravar_->definirCores(gravando ? tema::vermelhoErro : tema::vermelho, tema::textoVermelho);
    });
    // Must come after the pieces exist: definirClasse() reaches into both areas, the legend and
    // the split group.
    definirClasse(compacto, estreito);
    definirApertado(false);
}

// The two areas share the same stretch in the row and exactly one of them is shown, so the meter
// and buttons stay at the right either way. Compact drops the legend and chips; narrow swaps the
// whole area and shortens the snapshot label.
void Rodape::definirClasse(bool compacto, bool estreito) {
    areaSplit_->setVisible(!estreito);
    areaEstreita_->setVisible(estreito);
    legenda_->setVisible(!compacto);
    split_->definirCompacto(compacto);
    snapshot_->definirRotulo(estreito ? QStringLiteral("SNAP") : QStringLiteral("SNAPSHOT"));
}

void Rodape::definirApertado(bool apertado) {
    const int m = apertado ? 0 : margemVertical;
    layout()->setContentsMargins(8, m, 8, m);
}

// The margin counts twice, above and below: 2 * 6 gives 12 px.
int Rodape::folga() { return 2 * margemVertical; }

// Counts by prefix, so a program the user named "SNAP " something counts too. With three such
// programs the next name is "SNAP 04"; with 99 it is "SNAP 100", as 2 is a minimum width.
std::string Rodape::nomeSnapshot() {
    const auto &presets = ui::estado().presets;
    const auto n = std::count_if(presets.begin(), presets.end(),
                                 [](const nucleo::Preset &p) { return p.nome.starts_with("SNAP "); });
    return (QStringLiteral("SNAP %1").arg(n + 1, 2, 10, QLatin1Char('0'))).toStdString();
}

void Rodape::tirarSnapshot() {
    // The notice quotes the name of the program that salvarComo() returned, not the name asked
    // for.
    const nucleo::Preset salvo = ui::estado().salvarComo(nomeSnapshot());
    controles::aviso(this,
                     q(nucleo::idioma::t("Estado atual salvo como \"{0}\" (está em SETLIST MANAGER).", {salvo.nome})));
}

void Rodape::alternarGravacao() {
    nucleo::Motor &motor = ui::motor();
    // Both are read before the request. Once the task ends gravando() tells the new state, and
    // only the old one separates a finished stop from a start that did not happen.
    const bool gravavaAntes = motor.gravando();
    const bool ligado = motor.ligado();
    motor.alternarGravacao().quandoPronta(this, [this, gravavaAntes, ligado](const nucleo::Tarefa<void> &t) {
        std::optional<std::string> falha;
        try {
            // resultado() is called only to rethrow what the task failed with; the text of that
            // error becomes the reason shown.
            t.resultado();
        } catch (...) {
            falha = nucleo::util::textoDoErro(std::current_exception());
        }
        // Asked before anything else is touched: without a yes the outcome is dropped, errors
        // included.
        if (!programas::aindaNaTela(this)) return;
        const nucleo::Motor &m = ui::motor();
        if (m.gravando()) return;  // started: the button says so
        // A stop that went well and left a file: the notice gives its path.
        if (!falha && gravavaAntes && m.ultimaGravacao().valor()) {
            controles::aviso(this, q(nucleo::idioma::t("Gravação salva em: {0}", {*m.ultimaGravacao().valor()})));
            return;
        }
        // A stop without an error but with no file reported ends quietly.
        if (!falha && gravavaAntes) return;
        // What remains without an error is a start after which the engine still isn't recording.
        // Whether it was on before the request picks the reason.
        if (!falha)
            falha =
                nucleo::idioma::t(ligado ? "o motor de áudio recusou a captura" : "o motor de áudio está desligado");
        controles::aviso(this, q(nucleo::idioma::t("Não foi possível gravar: {0}", {*falha})), true);
    });
}

// ---- Split group ----

namespace {

constexpr int alturaPeca = 22;
constexpr int margemPeca = 6;
constexpr int entrePecas = 4;

// Rounds to the nearest note, where a plain cast would cut: 59.6 becomes 60, not 59.
int arredondar(double v) { return int(std::lround(v)); }

}  // namespace

GrupoSplit::GrupoSplit(bool compacto, QWidget *parent) : QWidget(parent), compacto_(compacto) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nucleo::Estado &e = ui::estado();
    // Learning is watched along with the two points because it changes a button's text, and with
    // it the width of the strip.
    ui::ligar(this, {&e.n("split.1"), &e.n("split.2"), &e.midi().aprendendoSplit}, [this] { refazer(); });
    auto *g = new ui::Gestos(this);
    // The press only remembers which button lies under the finger; the tap acts on it. Starting
    // from 0 keeps a press on a chip or a gap from reusing the button of an earlier press.
    g->aoPressionar = [this](QPointF ponto) {
        pressionado_ = 0;
        for (const Peca &p : pecas())
            if (p.ponto && p.area.contains(ponto.toPoint())) pressionado_ = p.ponto;
    };
    g->aoTocar = [this] {
        if (!pressionado_) return;
        nucleo::Observavel<int> &aprendendo = ui::estado().midi().aprendendoSplit;
        // Tapping the point being learned writes 0 and cancels; tapping the other one moves
        // learning there. With 1 armed, a tap on 2 gives 2 and a second tap on 2 gives 0.
        aprendendo = aprendendo.valor() == pressionado_ ? 0 : pressionado_;
    };
    refazer();
}

void GrupoSplit::definirCompacto(bool compacto) {
    if (compacto == compacto_) return;
    compacto_ = compacto;
    refazer();
}

// The fixed size has to be set anew each time, as note names and the learning prompt differ in
// width. The accessible name joins the same texts that are painted.
void GrupoSplit::refazer() {
    setFixedSize(sizeHint());
    QStringList textos;
    for (const Peca &p : pecas()) textos << p.texto;
    setAccessibleName(textos.join(QStringLiteral(", ")));
    update();
}

// Builds the boxes from left to right with their areas filled in. The two split buttons are there
// in both modes, so the result is never empty.
std::vector<GrupoSplit::Peca> GrupoSplit::pecas() const {
    const nucleo::Estado &e = ui::estado();
    const int p = arredondar(e.v("split.1")), qq = arredondar(e.v("split.2"));
    const int aprendendo = e.midi().aprendendoSplit.valor();
    auto nota = [](int n) { return q(nucleo::util::nomeNota(n)); };
    auto botao = [&](int ponto, int k) {
        if (aprendendo == ponto) return Peca{ui::tq("TOQUE UMA TECLA…"), tema::ambar, tema::textoAmbar, ponto, {}};
        return Peca{QStringLiteral("SPLIT %1: ").arg(ponto) + nota(k), tema::vermelho, tema::textoVermelho, ponto, {}};
    };
    std::vector<Peca> r;
    // The low zone ends one note below the first split, while HI starts on the second split
    // itself: with split.1 at 60 this chip names note 59 as its end.
    if (!compacto_) r.push_back({QStringLiteral("LO: A0–") + nota(p - 1), tema::elevado, tema::cianoClaro, 0, {}});
    r.push_back(botao(1, p));
    if (!compacto_) r.push_back({QStringLiteral("MID"), tema::elevado, tema::textoSecundario, 0, {}});
    r.push_back(botao(2, qq));
    if (!compacto_)
        r.push_back({QStringLiteral("HI: ") + nota(qq) + QStringLiteral("–C8"), tema::elevado, tema::ambar, 0, {}});
    // Each box starts 4 px after the one before. A text 40 px wide gives a box of 40 + 2 * 6 = 52
    // at x 0, and the next one starts at 56.
    int x = 0;
    for (Peca &peca : r) {
        // Measured in the bold weight for chips too, although they are painted lighter, so one
        // measure serves both kinds.
        const int largura = tema::larguraLinha(peca.texto, tema::mono(9.5, {.peso = 700})) + 2 * margemPeca;
        peca.area = QRect(x, 0, largura, alturaPeca);
        x += largura + entrePecas;
    }
    return r;
}

QSize GrupoSplit::sizeHint() const {
    const std::vector<Peca> r = pecas();
    // QRect::right() is x + width - 1, hence the + 1. The gap added after the last box is left
    // out.
    return {r.back().area.right() + 1, alturaPeca};
}

void GrupoSplit::paintEvent(QPaintEvent *) {
    QPainter p(this);
    for (const Peca &peca : pecas()) {
        casca::pintarCaixa(p, peca.area, {.fundo = peca.fundo});
        casca::pintarTexto(p, peca.area, peca.texto,
                           tema::mono(9.5, {.cor = peca.cor, .peso = peca.ponto ? 700 : 500}));
    }
}

}  // namespace casca
