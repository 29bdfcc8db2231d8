/*
 * Builds the settings page as one column of panels above a grid that holds the larger sections.
 * The language and usage-data panels are passed to Trecho as functions together with the holders
 * they depend on, so each can be built again without touching the rest. The MIDI input section and
 * the column of the others are created once in the constructor; resizeEvent only moves them
 * between grid cells through arrumarSecoes.
 */
#include "ui/ajustes/ajustes.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/medicao.h"
#include "ui/base/caixa.h"
#include "ui/base/fluxo.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/base/trecho.h"
#include "ui/controles/botao.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/mixer/cartao_mixer.h"

namespace ajustes {
namespace {

using nucleo::Json;
using nucleo::idioma::t;

using ui::q;

// The same gap is used between the page's panels, between grid cells and inside the right column,
// so spacing looks even in both arrangements.
constexpr int espacoPagina = 10;

enum class Desenho { globo, grafico };

// The 16 px pictures of the language and usage-data panels.
class Icone final : public QWidget {
public:
    // The fixed size matches paintEvent, whose coordinates are plain pixels within a 16 by 16
    // square and do not scale.
    explicit Icone(Desenho d) : desenho_(d) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(tema::cianoClaro), 1.3));
        p.setBrush(Qt::NoBrush);
        const QRectF c(2, 2, 12, 12);
        if (desenho_ == Desenho::globo) {
            p.drawEllipse(c);
            // The narrow ellipse shares the circle's centre, 5.5 + 5 / 2 = 8, and reads as a
            // meridian; the line at y = 8 is the equator.
            p.drawEllipse(QRectF(5.5, 2, 5, 12));
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
            return;
        }
        p.drawLine(QPointF(2, 14), QPointF(14, 14));
        // The bars are filled without an outline, which would widen them. Each ends at y = 13, as
        // in 9 + 4 or 5 + 8, leaving a gap above the base line at 14.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tema::cianoClaro));
        p.drawRect(QRectF(3, 9, 2.5, 4));
        p.drawRect(QRectF(7, 5, 2.5, 8));
        p.drawRect(QRectF(11, 2, 2.5, 11));
    }

private:
    Desenho desenho_;
};

QWidget *cabecalhoComIcone(Desenho d, const QString &titulo) {
    auto *linha = new QWidget;
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(new Icone(d));
    // The stretch of 1 gives the title all the width that the icon leaves.
    h->addWidget(new controles::TextoLinha(titulo, tema::mono(11, {.peso = 700})), 1);
    return linha;
}

// Stacks the widgets in the order given. Once the column has a parent its layout owns none of
// them: they are children of the returned widget and are destroyed with it.
QWidget *coluna(const std::vector<QWidget *> &filhos, int espaco) {
    auto *w = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(w, espaco);
    for (QWidget *f : filhos) v->addWidget(f);
    return w;
}

// Takes no arguments so that Trecho can call it for each rebuild. Language names are not passed
// through t(), so a reader finds their own whatever language is active.
QWidget *idioma() {
    auto *corpo = coluna(
        {cabecalhoComIcone(Desenho::globo, q(t("IDIOMA DA INTERFACE")) + QStringLiteral("  ·  LANGUAGE  ·  IDIOMA")),
         controles::opcao({}, "idioma",
                          {{q(t("AUTOMÁTICO (DO SISTEMA)")), "auto"},
                           {QStringLiteral("PORTUGUÊS"), "pt"},
                           {QStringLiteral("ENGLISH"), "en"},
                           {QStringLiteral("ESPAÑOL"), "es"}},
                          q(t("Os termos técnicos (LEVEL, CUTOFF, PANIC…) ficam iguais nos três idiomas, como "
                              "no painel de um teclado.")))},
        6);
    return new controles::Painel(corpo);
}

QWidget *dadosDeUso() {
    nucleo::Medicao &medicao = ui::medicao();
    // Read once per build: the buttons keep this state until the panel is made again, which is why
    // the constructor lists medicao.ativa as its holder. One of the two is lit at a time.
    const bool ativa = medicao.ativa.valor();
    auto *botoes = new ui::Fluxo(3, 3);
    auto *linhaBotoes = new QWidget;
    linhaBotoes->setLayout(botoes);
    // The capture refers to the service object, not to a local of this function, so the click
    // still works after the function returns, for as long as the service lives.
    botoes->addWidget(new controles::Botao(q(t("PERMITIR")), ativa, [&medicao] { medicao.responder(true); }));
    botoes->addWidget(new controles::Botao(q(t("NÃO PERMITIR")), !ativa, [&medicao] { medicao.responder(false); }));
    auto *nota =
        controles::paragrafo(q(t("Conta de forma anônima quais telas e recursos são usados, para melhorar o app. "
                                 "Nada do que você toca, grava ou importa é enviado. Sem anúncios e sem rastreio.")),
                             tema::rot(tema::textoSecundario));
    auto *corpo = new QWidget;
    auto *v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(cabecalhoComIcone(Desenho::grafico, q(t("DADOS DE USO ANÔNIMOS"))));
    v->addSpacing(6);
    v->addWidget(linhaBotoes);
    v->addSpacing(2);
    v->addWidget(nota);
    return new controles::Painel(corpo);
}

}  // namespace

QWidget *vao(int altura) {
    auto *w = new QWidget;
    w->setFixedHeight(altura);
    return w;
}

QWidget *secao(const QString &titulo, const std::vector<QWidget *> &filhos) {
    auto *corpo = new QWidget;
    auto *v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    // No automatic spacing: apart from the 6 px under the title, the children meet directly, and a
    // caller wanting room between them inserts a vao.
    v->setSpacing(0);
    v->addWidget(new controles::TextoLinha(titulo, tema::mono(11, {.peso = 700})));
    v->addSpacing(6);
    for (QWidget *f : filhos) v->addWidget(f);
    return new controles::Painel(corpo);
}

Ajustes::Ajustes(QWidget *parent) : QWidget(parent) {
    nucleo::Estado &estado = ui::estado();
    nucleo::Medicao &medicao = ui::medicao();

    auto *conteudo = new QWidget;
    auto *v = new QVBoxLayout(conteudo);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(espacoPagina);
    v->addWidget(new controles::TextoLinha(QStringLiteral("MIDI & SETTINGS"), tema::sans(16, {.peso = 700})));
    v->addWidget(new ui::Trecho(idioma, {&estado.contadorCfg}));
    v->addWidget(new ui::Trecho(dadosDeUso, {&medicao.ativa}));
    v->addWidget(new mixer::CartaoMixer);

    // Both halves are kept as members because changing the arrangement moves these same widgets;
    // they are not built again.
    entrada_ = entradaMidi();
    direita_ = coluna({respostaDoTeclado(), saidaMidi(), audio(), creditos()}, espacoPagina);
    grade_ = new QGridLayout;
    grade_->setSpacing(espacoPagina);
    v->addLayout(grade_);
    v->addStretch(1);
    // Fills the grid for the first time, so it must follow the creation of entrada_, direita_ and
    // grade_.
    arrumarSecoes(false);

    ui::rolarPagina(this, conteudo);
}

void Ajustes::resizeEvent(QResizeEvent *evento) {
    QWidget::resizeEvent(evento);
    // The limit itself counts as wide: 900 px gives two columns and 899 gives one.
    arrumarSecoes(width() >= larguraDuasColunas);
}

void Ajustes::arrumarSecoes(bool duas) {
    // Resizing calls this often, so an unchanged arrangement returns early. The count lets the
    // first call through: duasColunas_ is already false then, but the grid is still empty.
    if (duas == duasColunas_ && grade_->count() == 2) return;
    duasColunas_ = duas;
    // Takes the widgets out of their old cells without destroying them. On the first call they are
    // not in the grid yet and this does nothing.
    grade_->removeWidget(entrada_);
    grade_->removeWidget(direita_);
    grade_->addWidget(entrada_, 0, 0, Qt::AlignTop);
    // The right half goes to row 0, column 1 when wide and to row 1, column 0 when narrow. Top
    // alignment keeps the shorter half from being stretched to the height of the taller.
    grade_->addWidget(direita_, duas ? 0 : 1, duas ? 1 : 0, Qt::AlignTop);
    grade_->setColumnStretch(0, 1);
    // Stretch stays with a column even when it is empty, so it has to go back to 0 or a single
    // column would get only part of the width.
    grade_->setColumnStretch(1, duas ? 1 : 0);
}

}  // namespace ajustes
