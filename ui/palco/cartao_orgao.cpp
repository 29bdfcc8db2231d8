/*
 * Builds the organ card and the drawbar dialog. The nine drawbar values live in the app state; the
 * digits, the registration button and the bars share them by key, and ligarBarras redoes the texts
 * when one of them changes. The same Drawbars widget serves the card and the dialog: on the card
 * of a narrow window it stops being adjustable and opens the dialog instead. While organ.smp is
 * on, the card's drawbar panel is dimmed and covered by a notice whose button switches back.
 */
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/encolhivel.h"
#include "ui/base/fluxo.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/barra_v.h"
#include "ui/controles/botao.h"
#include "ui/controles/chave.h"
#include "ui/controles/knob.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/seletor.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/palco/cartao.h"
#include "ui/palco/cartoes.h"
#include "ui/palco/faixa_motor.h"
#include "ui/palco/linha_dupla.h"
#include "ui/palco/pecas.h"
#include "ui/palco/regras.h"
#include "ui/timbres_motor/timbres.h"
#include "ui/timbres_motor/timbres_motor.h"

namespace palco {
namespace {

using nucleo::idioma::t;
using ui::q;

// Foot labels in the order of timbres_motor::chavesBarras. The Drawbars constructor indexes this
// array, coresBarras and the keys with the same i, so an entry can't move in one of them alone.
constexpr std::array<const char *, 9> pes{"16'", "5⅓'", "8'", "4'", "2⅔'", "2'", "1⅗'", "1⅓'", "1'"};
constexpr QRgb claro = tema::texto, cinza = 0xFF8A8B90;
constexpr std::array<QRgb, 9> coresBarras{tema::vermelho, tema::vermelho, claro, claro, cinza,
                                          claro,          cinza,          cinza, claro};
constexpr QRgb ambarEscuro = 0xFF956700;
constexpr double alturaBarraCartao = 78, larguraBarraCartao = 18;
constexpr QMargins margemDialogo{10, 24, 10, 24};  // between the dialog and the window's edges

// Follows the nine drawbars.
ui::Ligacao *ligarBarras(QWidget *w, std::function<void()> f) {
    // The link starts with no sources and gains the nine keys one by one, so f runs for a change
    // in any of them. It is tied to w, whose labels f usually captures as bare pointers.
    auto *l = ui::ligar(w, {}, std::move(f));
    for (const std::string_view k : timbres_motor::chavesBarras) l->seguir(ui::estado().n(k));
    return l;
}

// The bank's dark box.
void pintarCaixa(QWidget *w) {
    // Opens a painter on w itself, so it may be called only from w's own paint event, as
    // Drawbars::paintEvent does.
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(tema::poco));
    p.drawRoundedRect(QRectF(w->rect()), 4, 4);
}

// The notice over the locked drawbars: dark, amber outline.
class CaixaAviso final : public QWidget {
public:
    explicit CaixaAviso(QWidget *conteudo) {
        setObjectName(QStringLiteral("avisoAmostra"));
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(conteudo);
        setMaximumWidth(360);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(tema::ambar), 1));
        p.setBrush(QColor::fromRgba(tema::superficie));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// "PRESET: 88 8000 004" and the button that steps through the quick registrations.
QWidget *passoRegistro() {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto *digitos = new controles::TextoLinha({}, tema::mono(9.5, {.cor = tema::cianoClaro}));
    auto *botao = new controles::Botao({}, false, [] {
        // The step is worked out at the click from the bars as they stand, with no index kept, so
        // bars moved by hand are taken into account. A match at i goes on to i + 1, and the last
        // one wraps: with n registrations, (n - 1 + 1) % n = 0. Bars that match none start again
        // at the first.
        const std::optional<int> i = registracaoRapida(timbres_motor::digitosDrawbars(ui::estado()));
        const Registracao &r = registracoesRapidas[i ? std::size_t(*i + 1) % registracoesRapidas.size() : 0];
        // A registration holds its nine positions as digit characters in the order of the keys;
        // taking away '0' turns '8' into 8.
        for (std::size_t b = 0; b < timbres_motor::chavesBarras.size(); ++b)
            ui::estado().set(timbres_motor::chavesBarras[b], r.drawbars[b] - '0');
    });
    botao->setObjectName(QStringLiteral("registro"));
    l->addWidget(digitos);
    l->addWidget(botao);
    const auto refazer = [digitos, botao] {
        const std::string d = timbres_motor::digitosDrawbars(ui::estado());
        digitos->definirTexto(q("PRESET: " + timbres_motor::digitosAgrupados(d)));
        const std::optional<int> i = registracaoRapida(d);
        // The button names the registration now in force, not the one a click will bring. When the
        // bars match none it falls back to the general label.
        botao->definirRotulo(q(i ? t(registracoesRapidas[std::size_t(*i)].rotulo) + " ▸" : t("REGISTRO ▸")));
    };
    // Both texts were built empty, so they are filled once here before the link takes over.
    refazer();
    ligarBarras(w, refazer);
    return w;
}

QWidget *percussao() {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    l->addWidget(new controles::TextoLinha(QStringLiteral("PERCUSSION"), tema::rot()));
    l->addStretch(1);
    l->addWidget(new controles::Chave("organ.perc", QStringLiteral("ON"), tema::vermelho, tema::textoVermelho));
    l->addWidget(new controles::Chave("organ.percsoft", QStringLiteral("SOFT"), tema::ambar, tema::textoAmbar));
    l->addWidget(new controles::Chave("organ.percfast", QStringLiteral("FAST DECAY"), tema::ambar, tema::textoAmbar));
    l->addWidget(new controles::Chave("organ.perc3", QStringLiteral("3RD HARM"), tema::ambar, tema::textoAmbar));
    return w;
}

// Rotary speaker, drive and click beside the engine strip.
QWidget *rotativo() {
    auto *caixa = new QWidget;
    auto *fluxo = new ui::Fluxo(10, 6, caixa);

    auto *sim = new QWidget;
    auto *coluna = new QVBoxLayout(sim);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(3);
    coluna->addWidget(new controles::TextoLinha(QStringLiteral("ROTARY SPEAKER SIM"), tema::rot(tema::ambar)));
    coluna->addWidget(
        new controles::TextoLinha(q(t("TUBE OVERDRIVE // CORNETA + TAMBOR")), tema::mono(10.5, {.peso = 600})));
    auto *knobs = new QHBoxLayout;
    knobs->setSpacing(4);
    knobComValor(*knobs, QStringLiteral("DRIVE "), "organ.drive", 28, tema::vermelho, tema::vermelhoClaro, 10.5);
    knobs->addSpacing(10);
    knobComValor(*knobs, QStringLiteral("CLICK "), "organ.click", 28, tema::ambar, tema::texto, 10.5);
    coluna->addLayout(knobs);
    fluxo->addWidget(sim);

    auto *velocidade = new QWidget;
    auto *c2 = new QVBoxLayout(velocidade);
    c2->setContentsMargins(0, 0, 0, 0);
    c2->setSpacing(4);
    c2->addWidget(new controles::TextoLinha(QStringLiteral("ROTARY SPEED"), tema::rot()));
    c2->addWidget(new controles::Seletor("organ.rotary", {"STOP", "SLOW", "FAST"},
                                         {.cor = ambarEscuro, .corTextoAtivo = tema::texto}));
    fluxo->addWidget(velocidade);
    return new controles::Oled(caixa);
}

// The drawbar panel, dimmed and locked under a notice while the organ plays a sample.
QWidget *painelDrawbars() {
    auto *coluna = new QWidget;
    auto *c = new QVBoxLayout(coluna);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(6);
    auto *topo = new QWidget;
    auto *fluxo = new ui::Fluxo(8, 4, topo);
    fluxo->addWidget(new controles::TextoLinha(QStringLiteral("9-STEP DIGITAL LED DRAWBARS"), tema::rot()));
    fluxo->addWidget(passoRegistro());
    c->addWidget(topo);
    c->addWidget(new Drawbars(alturaBarraCartao, larguraBarraCartao, false));
    c->addWidget(percussao());
    auto *painel = new controles::Painel(coluna);

    auto *aviso = new QWidget;
    auto *a = new QVBoxLayout(aviso);
    a->setContentsMargins(10, 10, 10, 10);
    a->setSpacing(6);
    a->addWidget(new controles::TextoLinha(q(t("DRAWBARS DESATIVADAS")),
                                           tema::mono(11, {.cor = tema::ambar, .peso = 700}), Qt::AlignCenter));
    auto *explica = controles::paragrafo(q(t("O timbre do ORGAN é um sample: ele não tem drawbars nem percussão.")),
                                         tema::rot(tema::textoSecundario));
    explica->setAlignment(Qt::AlignCenter);
    a->addWidget(explica);
    // Setting organ.smp to 0 is what lifts the lock: the link at the end of this function sees it,
    // hides the notice and gives the panel back. The organ slot's instrument is reset in the same
    // click, so the slot doesn't keep the sample chosen before.
    auto *voltar = new controles::Botao(
        q(t("VOLTAR ÀS DRAWBARS")), true,
        [] {
            ui::estado().set("organ.smp", 0);
            ui::estado().definirInstrumento(nucleo::slotOrgao, "");
        },
        controles::Botao::Opcoes{.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar, .centrado = true});
    voltar->setObjectName(QStringLiteral("voltarDrawbars"));
    a->addWidget(voltar);
    auto *moldura = new CaixaAviso(aviso);

    auto *pilha = new QWidget;
    auto *g = new QGridLayout(pilha);
    g->setContentsMargins(0, 0, 0, 0);
    // Panel and notice share cell 0,0, so they overlap. The notice is added second and therefore
    // lies on top; the other order would hide it behind the panel.
    g->addWidget(painel, 0, 0);
    g->addWidget(moldura, 0, 0, Qt::AlignCenter);
    g->setContentsMargins(0, 0, 0, 0);
    // Dimmed only while it is locked: a window rendered whole (a screenshot)
    // draws a child under an active effect out of place.
    auto *opacidade = new QGraphicsOpacityEffect(painel);
    // The strength is set once and refazer only switches the effect on and off.
    opacidade->setOpacity(0.25);
    painel->setGraphicsEffect(opacidade);
    const auto refazer = [painel, moldura, opacidade] {
        const bool amostra = ui::estado().on("organ.smp");
        opacidade->setEnabled(amostra);
        painel->setAttribute(Qt::WA_TransparentForMouseEvents, amostra);
        for (QWidget *w : painel->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents, amostra);
        moldura->setVisible(amostra);
    };
    // This must come after the notice has joined the grid. With organ.smp on it makes the notice
    // visible, and a widget that is shown while it has no parent opens as a window of its own.
    refazer();
    ui::ligar(pilha, {&ui::estado().n("organ.smp")}, refazer);
    return pilha;
}

}  // namespace

// ---- Drawbar bank ----

Drawbars::Drawbars(double altura, double largura, bool dialogo, QWidget *parent) : QWidget(parent), dialogo_(dialogo) {
    // Lays out nine equal columns, each with value, bar and foot label stacked. The sizes differ
    // between the roomy dialog and the tight card, but the keys are the same, so both show one set
    // of bars. The margin of 8 for the dialog is also counted in abrirDrawbars when it works out
    // the space for the bars.
    auto *linha = new QHBoxLayout(this);
    const int margem = dialogo ? 8 : 5, espaco = dialogo ? 6 : 2;
    linha->setContentsMargins(margem, margem, margem, margem);
    linha->setSpacing(0);
    for (int i = 0; i < 9; ++i) {
        const std::string chave(timbres_motor::chavesBarras[std::size_t(i)]);
        auto *coluna = new QWidget;
        auto *c = new QVBoxLayout(coluna);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(espaco);
        // The first two bars, 16' and 5⅓', get amber digits and a dimmer foot label than the other
        // seven.
        auto *valor = new controles::Valor(chave, i < 2 ? tema::ambar : tema::cianoClaro, dialogo ? 13 : 9.5);
        auto *barra = new controles::BarraV(chave, coresBarras[std::size_t(i)], largura, altura);
        auto *pe = new controles::TextoLinha(
            QString::fromUtf8(pes[std::size_t(i)]),
            tema::mono(dialogo ? 11 : 8.5, {.cor = i < 2 ? tema::textoRotulo : claro, .peso = 700}), Qt::AlignCenter);
        c->addWidget(valor);
        c->addWidget(barra, 0, Qt::AlignHCenter);
        c->addWidget(pe);
        linha->addWidget(coluna, 1);
        colunas_[std::size_t(i)] = coluna;
        barras_[std::size_t(i)] = barra;
        valores_[std::size_t(i)] = valor;
    }
    // The dialog's bank ends here: it has no hint and no opening gesture, so a dialog can't open
    // another one. decidir returns early on the same test, because aviso_ is created only below.
    if (dialogo_) return;
    aviso_ = new controles::TextoLinha(q(t("TOQUE PARA AJUSTAR")), tema::rot(tema::ambar),
                                       Qt::AlignRight | Qt::AlignVCenter, this);
    aviso_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tap or the start of a drag on the narrow window's bank opens the dialog.
    auto *g = new ui::Gestos(this);
    // Both callbacks hold the same flag through the shared pointer. A press clears it and the
    // first drag step sets it, so the many steps of one long drag ask for the dialog once.
    auto abriu = std::make_shared<bool>(false);  // one opening per gesture
    g->aoPressionar = [abriu](QPointF) { *abriu = false; };
    g->aoTocar = [this] {
        if (abreDialogo_) abrirDrawbars(this);
    };
    g->aoArrastar = [this, abriu](QPointF, Qt::KeyboardModifiers) {
        if (!abreDialogo_ || *abriu) return;
        *abriu = true;
        abrirDrawbars(this);
    };
}

void Drawbars::decidir() {
    if (dialogo_) return;
    // The width of the whole window decides, not that of the bank, which also changes with the
    // card's layout.
    abreDialogo_ = ui::janelaDe(this)->width() < larguraDrawbarsNoCartao;
    // With the flag on, a press over a bar passes through the column to this widget, where the
    // gestures wait for it; with it off the bars take the press themselves.
    for (QWidget *c : colunas_) c->setAttribute(Qt::WA_TransparentForMouseEvents, abreDialogo_);
    aviso_->setVisible(abreDialogo_);
    // The hint is in no layout, so it is placed by hand: from x = 0 it is width - 4 wide, and its
    // right-aligned text ends 4 px before the edge. It overlaps the columns and has to be raised
    // above them.
    aviso_->setGeometry(0, 2, width() - 4, aviso_->sizeHint().height());
    aviso_->raise();
}

void Drawbars::resizeEvent(QResizeEvent *) { decidir(); }
// The show asks again because the answer hangs on the window, which may have changed while the
// bank was hidden.
void Drawbars::showEvent(QShowEvent *) { decidir(); }
void Drawbars::paintEvent(QPaintEvent *) { pintarCaixa(this); }

// ---- Drawbar dialog ----

nucleo::Tarefa<void> abrirDrawbars(QWidget *contexto) {
    // Asked before anything is built, so a refused opening leaves no widgets behind. The answer
    // depends on the time in µs of the screens' stopwatch.
    if (!podeAbrirDrawbars(ui::relogio().cronometroUs())) co_return;
    QWidget *janela = ui::janelaDe(contexto);
    // A window 400 px wide leaves 400 - 10 - 10 = 380 for the dialog; one narrower than the
    // margins gives 0, not a negative width.
    const int largura = std::max(0, janela->width() - margemDialogo.left() - margemDialogo.right());
    // Takes off the two 12 px margins of the content and the two 8 px margins of the bank: 380 -
    // 24 - 16 = 340 for the bars. These numbers must follow the margins set below and in the
    // Drawbars constructor, or the bars won't fit the space they get.
    const QSizeF barras = barrasDoDialogo(janela->height(), largura - 2 * 12 - 2 * 8);

    auto *conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("dialogoDrawbars"));
    auto *c = new QVBoxLayout(conteudo);
    c->setContentsMargins(12, 12, 12, 12);
    c->setSpacing(0);
    auto *cabecalho = new QHBoxLayout;
    cabecalho->setSpacing(10);
    cabecalho->addWidget(new controles::TextoLinha(QStringLiteral("DRAWBARS"), tema::mono(13, {.peso = 700})), 1);
    auto *digitos = new controles::TextoLinha({}, tema::mono(12, {.cor = tema::cianoClaro}));
    digitos->setObjectName(QStringLiteral("digitos"));
    cabecalho->addWidget(digitos);
    // The close button is built before the dialog exists, so it captures this shared slot, which
    // is filled when the dialog opens further down. The QPointer turns null once the dialog is
    // destroyed, and a late click then does nothing.
    auto modal = std::make_shared<QPointer<ui::Modal>>();
    cabecalho->addWidget(new controles::Botao(q(t("FECHAR ✕")), false, [modal] {
        if (*modal) (*modal)->fechar(ui::Modal::cancelado);
    }));
    c->addLayout(cabecalho);
    c->addSpacing(4);
    c->addWidget(controles::paragrafo(q(t("Arraste cada barra para cima ou para baixo. Toque duplo volta ao padrão.")),
                                      tema::rot(tema::textoSecundario)));
    c->addSpacing(10);
    c->addWidget(new Drawbars(barras.height(), barras.width(), true));
    const auto refazer = [digitos] {
        digitos->definirTexto(q(timbres_motor::digitosAgrupados(timbres_motor::digitosDrawbars(ui::estado()))));
    };
    // Fills the digits before the dialog is seen; the link then belongs to conteudo and follows
    // the bars as they move.
    refazer();
    ligarBarras(conteudo, refazer);
    *modal = ui::Modal::abrir(contexto, conteudo, {.largura = largura, .margem = margemDialogo});
    // Waits here until the dialog ends and drops its result: there is nothing to apply or undo,
    // whichever way it was closed.
    co_await (*modal)->resultado();
}

// ---- The card ----

Cartao *cartaoOrgao(int numero) {
    // The rows appear from top to bottom in the order of the list. The false keeps the engine's
    // own colour in the frame.
    return new Cartao("organ", _num(numero) + QStringLiteral(" // ORGAN (TONEWHEEL B3)"), q(t("SINTETIZADO")), false,
                      {new LinhaDupla(new FaixaMotor("organ"), rotativo(), 4, 8, 430),
                       new timbres_motor::BotaoTimbre("organ"), painelDrawbars()});
}

}  // namespace palco
