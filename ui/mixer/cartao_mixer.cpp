/*
 * Builds the mixer card from free functions that each return a finished widget, which the caller's
 * layout or container then takes. Strips and commands are built once, and their assign buttons and
 * instrument lines carry their own bindings. The banner, the options and the map list are handed
 * to ui::Trecho as builder functions with the holder they depend on. Control runs in a circle
 * through the state: an assign button arms a target, the banner follows alvoAprendendo, and
 * changes to the map come back to the buttons and the list through contadorCfg.
 */
#include "ui/mixer/cartao_mixer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/estado/params.h"
#include "ui/base/caixa.h"
#include "ui/base/encolhivel.h"
#include "ui/base/fluxo.h"
#include "ui/base/ligacao.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/base/trecho.h"
#include "ui/controles/barra_v.h"
#include "ui/controles/botao.h"
#include "ui/controles/chave.h"
#include "ui/controles/opcao.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/passo.h"
#include "ui/controles/texto_linha.h"
#include "ui/controles/valor.h"
#include "ui/mixer/botao_assign.h"
#include "ui/mixer/mapa_midi.h"

namespace mixer {
namespace {

using nucleo::idioma::t;

using ui::q;
using ui::tq;

constexpr QRgb fundoBanner = 0xFF956700;
// Shared by the switch row and the channel row of a strip, which keep this height even when empty.
constexpr int alturaLinha = 24;

// A strip stands on its surface with a top edge of its colour.
class CaixaFaixa final : public QWidget {
public:
    explicit CaixaFaixa(QRgb cor) : cor_(cor) { setFixedWidth(CartaoMixer::larguraFaixa); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // The surface goes first, because the 2-pixel edge lies over it.
        p.fillRect(rect(), QColor::fromRgba(tema::elevado));
        p.fillRect(QRect(0, 0, width(), 2), QColor::fromRgba(cor_));
    }

private:
    QRgb cor_;
};

// A strip without a slot gets a fixed line, such as SAÍDA for MASTER; traduzir is false for ORGAN,
// whose line is shown as written. A strip with a slot follows that slot's holder instead, and its
// linha is not used.
QWidget *linhaDoInstrumento(const Faixa &f) {
    const tema::Estilo estilo = tema::mono(9, {.cor = tema::textoRotulo});
    auto *l = new controles::TextoLinha({}, estilo);
    l->setFixedHeight(13);
    if (f.slot == semSlot) {
        l->definirTexto(f.traduzir ? tq(f.linha) : QString::fromUtf8(f.linha));
        return l;
    }
    const auto &slot = ui::estado().slot(std::size_t(f.slot));
    // Runs long after this function has returned, so it may refer only to what lives on: the label
    // it is bound to and the holder in the state, which slot names.
    const auto refazer = [l, &slot] {
        const nucleo::SlotInfo &s = slot.valor();
        // An empty ref is what marks a slot without a timbre; nome is not looked at in that case.
        l->definirTexto(s.ref.empty() ? tq("SEM TIMBRE") : q(s.nome).toUpper());
    };
    ui::ligar(l, {&slot}, refazer);
    refazer();
    return l;
}

// Fader, number and assign button get the same key f.vol and are not connected to each other here.
// The keys are literals of the faixas table, so they last as long as the program.
QWidget *faixa(const Faixa &f) {
    auto *caixa = new CaixaFaixa(f.cor);
    caixa->setObjectName(QString::fromLatin1(f.nome));
    auto *v = ui::caixa<QVBoxLayout>(caixa, 0);
    v->setContentsMargins(6, 8, 6, 6);
    v->setSpacing(4);
    v->addWidget(new controles::TextoLinha(QString::fromLatin1(f.nome), tema::mono(10.5, {.peso = 700})));
    v->addWidget(linhaDoInstrumento(f));
    v->addWidget(new controles::BarraV(f.vol, f.cor, 24, 108), 0, Qt::AlignHCenter);
    v->addWidget(new controles::Valor(f.vol, tema::texto, 10));
    v->addWidget(new BotaoAssign(f.vol, QStringLiteral("ASSIGN VOL"), true));
    // The row is added even where the strip has no switch. With the fixed heights, the rows line
    // up across the strips, and MASTER, with neither switch nor channel, stands as tall as PIANO.
    auto *on = new QWidget;
    on->setFixedHeight(alturaLinha);
    if (f.on) {
        auto *h = ui::caixa<QHBoxLayout>(on, 3);
        // The match is on the exact colour value: a strip in a slightly different red would get
        // textoAmbar.
        const QRgb textoAtivo = f.cor == tema::vermelho ? tema::textoVermelho : tema::textoAmbar;
        h->addWidget(new controles::Chave(f.on, QStringLiteral("ON"), f.cor, textoAtivo, true));
        h->addWidget(new BotaoAssign(f.on, QStringLiteral("ASSIGN"), true), 1);
    }
    v->addWidget(on);
    auto *ch = new QWidget;
    ch->setFixedHeight(alturaLinha);
    // PIANO, SYNTH, SAMPLE and ORGAN have a channel key; the other strips leave the row blank.
    if (f.ch)
        ui::caixa<QHBoxLayout>(ch, 0)->addWidget(
            new ui::Encolhivel(new controles::Passo(f.ch, tema::cianoClaro), Qt::AlignCenter));
    v->addWidget(ch);
    return caixa;
}

// The strips have a fixed width, 9 × 108 = 972 before gaps, so a narrower card scrolls them
// sideways. On a wider one the stretch takes the rest and keeps them at the left.
QWidget *linhaDeFaixas() {
    auto *linha = new QWidget;
    auto *h = ui::caixa<QHBoxLayout>(linha, 5);
    for (const Faixa &f : mixer::faixas) h->addWidget(faixa(f));
    h->addStretch(1);
    auto *rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setWidget(linha);
    // Must come after the strips are in the row, since the hint is measured from them. The
    // vertical bar is off, so the area has to be tall enough by itself.
    rolagem->setFixedHeight(linha->sizeHint().height() + 10);
    // The row's fill is the window's: the strips cut at the card's edge fade into it.
    ui::sinalizarMaisAosLados(rolagem, tema::fundo);
    return rolagem;
}

QWidget *ultimoControle() {
    auto *l = new controles::TextoLinha({}, tema::mono(10), Qt::AlignRight | Qt::AlignVCenter);
    l->setObjectName(QStringLiteral("ultimoControle"));
    // Makes room for the longest reading, with the highest MIDI controller, value and channel, and
    // for the text shown while there is none.
    l->reservar(
        {q(t("ÚLTIMO CONTROLE RECEBIDO: CC {0} = {1} · CH {2}", {127, 127, 16})), tq("ÚLTIMO CONTROLE RECEBIDO: —")});
    const auto &ultimo = ui::estado().midi().ultimoCC;
    const auto refazer = [l, &ultimo] {
        // The holder is empty until a controller arrives. Both branches set style and text
        // together, so the colour follows the state in either direction.
        if (const auto &u = ultimo.valor()) {
            l->definirEstilo(tema::mono(10, {.cor = tema::ciano}));
            l->definirTexto(q(t("ÚLTIMO CONTROLE RECEBIDO: CC {0} = {1} · CH {2}", {u->cc, u->valor, u->ch})));
        } else {
            l->definirEstilo(tema::mono(10, {.cor = tema::textoRotulo}));
            l->definirTexto(tq("ÚLTIMO CONTROLE RECEBIDO: —"));
        }
    };
    // A moving fader sends many values in a burst and only the last one matters on screen, so this
    // line is bound by frame, unlike the others in the card.
    ui::ligarPorQuadro(l, {&ultimo}, refazer);
    refazer();
    return l;
}

// A status text of up to two lines; a longer one is cut.
QLabel *duasLinhas(QLabel *l) {
    // Worked out once from the font the label has now, so the style must be set before the call. A
    // line spacing of 14 gives a limit of 28.
    l->setMaximumHeight(2 * QFontMetrics(l->font()).lineSpacing());
    return l;
}

// With no learn target it still returns a widget, an empty one, so the caller gets something to
// place in either case.
QWidget *banner() {
    const auto &alvo = ui::estado().midi().alvoAprendendo.valor();
    if (!alvo) return new QWidget;
    auto *corpo = new QWidget;
    auto *h = ui::caixa<QHBoxLayout>(corpo, 8);
    QLabel *texto = duasLinhas(controles::paragrafo(
        q(t("AGUARDANDO O TECLADO PARA: {0}", {nomeAlvo(*alvo).toStdString()})), tema::mono(10.5, {.peso = 700})));
    texto->setObjectName(QStringLiteral("banner"));
    h->addWidget(texto, 1);
    // Clearing the target is all that a cancel takes: this banner and the blinking button both
    // follow the same holder.
    h->addWidget(new controles::Botao(tq("CANCELAR"), false, [] { ui::estado().midi().alvoAprendendo = std::nullopt; }),
                 0, Qt::AlignVCenter);
    return new controles::Painel(corpo, {8, 6, 8, 6}, fundoBanner);
}

// In each pair the label passes through the translation and the value beside it does not. The
// values are text for cc7 and booleans for pickup, and they must stay the same in every language.
QWidget *opcoes() {
    auto *w = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(w, 0);
    v->addWidget(controles::opcao(
        tq("VOLUME DO TECLADO (CC 7) QUE NÃO TEM ASSIGN"), "cc7",
        {{tq("SÓ O MOTOR DAQUELE CANAL"), "canal"}, {tq("VOLUME MASTER"), "master"}, {tq("IGNORAR"), "ignorar"}},
        tq("Motor em canal ALL não é mexido pelo CC 7 solto: dê o canal da zona ao motor (acima) ou faça "
           "o ASSIGN do fader.")));
    v->addWidget(
        controles::opcao(tq("QUANDO O FADER DO TECLADO ESTÁ LONGE DO VALOR DA TELA"), "pickup",
                         {{tq("PULA PARA O FADER"), false}, {tq("SÓ PEGA AO PASSAR PELO VALOR"), true}},
                         tq("A segunda opção evita pulo de volume depois de trocar de setup: o fader só assume quando "
                            "cruza o valor atual.")));
    return w;
}

// The row is a snapshot: the parameter's value in brackets is read once, while the row is being
// built.
QWidget *linhaMapa(const controles::EntradaMapa &e) {
    auto *corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("linhaMapa"));
    auto *h = ui::caixa<QHBoxLayout>(corpo, 8);
    auto *cc = new controles::TextoLinha(textoMapa(e), tema::mono(10, {.cor = tema::ambar, .peso = 700}));
    // A fixed width puts the targets of all rows in one column, whatever the length of the
    // controller text.
    cc->setFixedWidth(132);
    h->addWidget(cc);
    QString alvo = QStringLiteral("→ ") + nomeAlvo(e.alvo);
    // A target that is not a parameter has no value to show, so its name stands alone.
    if (const nucleo::Param *p = nucleo::params().procurar(e.alvo))
        alvo += QStringLiteral("  (") + q(p->texto(ui::estado().v(e.alvo))) + QStringLiteral(")");
    auto *rotulo = new controles::TextoLinha(alvo, tema::mono(10));
    rotulo->setObjectName(QStringLiteral("alvo"));
    h->addWidget(rotulo, 1);
    // Offers the other channel filter, where 0 means any channel. With chA 3 and ch 0 the button
    // reads SÓ CH 3 and sets 3; with ch 3 it reads QUALQUER CANAL and sets 0. An entry without chA
    // has no channel to go back to and gets no button.
    if (e.chA) {
        const int chA = *e.chA;
        const bool qualquer = e.ch == 0;
        h->addWidget(new controles::Botao(
            qualquer ? q(t("SÓ CH {0}", {chA})) : tq("QUALQUER CANAL"), false,
            [alvo = e.alvo, canal = qualquer ? chA : 0] { ui::estado().midi().canalDoMapa(alvo, canal); }));
    }
    // The key is copied, as in the channel button: e belongs to a vector local to listaMapa, which
    // is gone by the time of a click.
    h->addWidget(new controles::Botao(tq("REMOVER"), false, [alvo = e.alvo] { ui::estado().midi().esquecerAlvo(alvo); },
                                      {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho}));
    return new controles::Painel(corpo, {8, 4, 8, 4}, tema::elevado);
}

// Title and rows come from the same vector, so the number in the title matches the rows below. An
// empty map shows 0 and a hint in place of the rows.
QWidget *listaMapa() {
    const std::vector<controles::EntradaMapa> linhas = linhasOrdenadas();
    auto *w = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(w, 3);
    auto *titulo =
        new controles::TextoLinha(q(t("MAPA MIDI ({0})", {int(linhas.size())})), tema::mono(10.5, {.peso = 700}));
    titulo->setObjectName(QStringLiteral("tituloMapa"));
    v->addWidget(titulo);
    if (linhas.empty())
        v->addWidget(
            controles::paragrafo(tq("nenhum controle mapeado ainda — qualquer knob do app também aceita assign: toque "
                                    "longo nele (ou clique direito)."),
                                 tema::rot(tema::textoSecundario)));
    for (const controles::EntradaMapa &e : linhas) v->addWidget(linhaMapa(e));
    return w;
}

// The tiles come from the interpreter's own table of actions, the one nomeAlvo searches, so an
// action added there gets its tile and its name without a change here.
QWidget *comandos() {
    auto *w = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(w, 4);
    v->addWidget(new controles::TextoLinha(tq("COMANDOS PARA BOTÕES DO TECLADO"), tema::mono(10.5, {.peso = 700})));
    v->addWidget(
        controles::paragrafo(tq("Dispara quando o botão é apertado (valor sobe). No teclado, deixe o botão em modo "
                                "momentâneo."),
                             tema::rot(tema::textoSecundario)));
    auto *caixas = new QWidget;
    auto *fluxo = new ui::Fluxo(5, 5, caixas);
    for (const auto &[chave, rotulo] : nucleo::InterpreteMidi::acoes()) {
        auto *corpo = new QWidget;
        auto *c = ui::caixa<QVBoxLayout>(corpo, 4);
        c->addWidget(duasLinhas(controles::paragrafo(q(rotulo), tema::mono(9.5, {.peso = 600}))));
        c->addWidget(new BotaoAssign(chave, QStringLiteral("ASSIGN"), false));
        auto *caixa = new controles::Painel(corpo, {8, 6, 8, 6}, tema::elevado);
        // Equal widths let the tiles form columns as the flow wraps; two side by side take 2 × 236
        // = 472 before gaps.
        caixa->setFixedWidth(CartaoMixer::larguraComando);
        fluxo->addWidget(caixa);
    }
    v->addWidget(caixas);
    return w;
}

}  // namespace

// The order of the calls is the order on screen, from top to bottom.
CartaoMixer::CartaoMixer(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CartaoMixer"));
    nucleo::Estado &estado = ui::estado();
    auto *corpo = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(corpo, 8);
    // The heading wraps when narrow: the last controller's line goes under the title.
    auto *topo = new QWidget;
    auto *fluxoTopo = new ui::Fluxo(12, 4, topo);
    auto *titulo = new controles::TextoLinha(QStringLiteral("MIXER & CONTROL ASSIGN"), tema::mono(11, {.peso = 700}));
    titulo->setObjectName(QStringLiteral("tituloMixer"));
    fluxoTopo->addWidget(titulo);
    fluxoTopo->addWidget(ultimoControle());
    v->addWidget(topo);
    v->addWidget(controles::paragrafo(
        tq("Toque em ASSIGN — ele pisca — e mexa o fader, knob ou botão do teclado: fica gravado o CC e o CANAL "
           "daquele "
           "controle. Segure o ASSIGN para remover. Cada zona do teclado manda os controles no canal dela, então o "
           "volume da zona 1 e o da zona 3 viram controles diferentes aqui. Pedal não entra neste mapa."),
        tema::rot(tema::textoSecundario)));
    // The function itself is passed, not a widget, so the piece can be made anew. It is tied to
    // the learn target alone: a change of configuration does not concern it.
    v->addWidget(new ui::Trecho(banner, {&estado.midi().alvoAprendendo}));
    v->addWidget(linhaDeFaixas());
    v->addWidget(new ui::Trecho(opcoes, {&estado.contadorCfg}));
    v->addWidget(new ui::Trecho(listaMapa, {&estado.contadorCfg}));
    v->addWidget(comandos());
    v->addStretch(1);  // a taller card keeps its texts at their own height
    auto *raiz = ui::caixa<QVBoxLayout>(this, 0);
    // corpo was made without a parent and is handed over filled; the root layout then makes the
    // panel a child of this card.
    raiz->addWidget(new controles::Painel(corpo));
}

}  // namespace mixer
