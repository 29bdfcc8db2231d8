/*
 * Displays one instrument slot as a small screen with source, name, load state and sample memory,
 * and opens the instrument picker on a tap. The constructor builds every widget once; afterwards
 * only texts, colours, bar fractions and visibility change. Two independent paths feed it: a
 * change of the slot runs refazer, and the engine's ticks run refazerMemoria.
 */
#include "ui/palco/oled_slot.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <optional>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "ui/base/caixa.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/grupo.h"
#include "ui/controles/linhas.h"
#include "ui/controles/painel.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/regras.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/tema/tema.h"

namespace palco {

namespace {

using nucleo::idioma::t;
using ui::q;

}  // namespace

// The labels and bars start blank and without a parent; the layouts below adopt them, and the two
// refresh methods at the end fill them in.
OledSlot::OledSlot(int slot, QRgb acento, QWidget *parent)
    : QWidget(parent),
      slot_(slot),
      acento_(acento),
      fonte_(new controles::TextoLinha({}, tema::rot(acento))),
      nome_(new controles::TextoLinha({}, tema::mono(19, {.cor = acento, .peso = 700}))),
      erro_(new controles::Linhas({}, tema::mono(9.5, {.cor = tema::vermelhoErro}), 2)),
      carregando_(new controles::TextoLinha({}, tema::rot(tema::textoSecundario))),
      progresso_(new controles::Barra(0, acento, 5)),
      detalhe_(new controles::TextoLinha({}, tema::rot(tema::textoSecundario))),
      blocoMemoria_(new QWidget),
      memoria_(new controles::TextoLinha({}, tema::mono(9.5, {.cor = tema::texto}), Qt::AlignRight | Qt::AlignVCenter)),
      barraMemoria_(new controles::Barra(0, acento, 5)) {
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    auto *topo = new QHBoxLayout;
    topo->addWidget(fonte_, 1);
    topo->addWidget(new controles::TextoLinha(q(t("TROCAR ▾")), tema::rot(tema::ambar)));
    coluna->addLayout(topo);
    coluna->addWidget(nome_);
    coluna->addWidget(erro_);
    // This block sits on the loaded page, so the memory figures are out of sight while an
    // instrument loads.
    auto *memoria = new QVBoxLayout(blocoMemoria_);
    memoria->setContentsMargins(0, 4, 0, 0);
    memoria->setSpacing(3);
    auto *linhaMemoria = new QHBoxLayout;
    linhaMemoria->addWidget(new controles::TextoLinha(QStringLiteral("SAMPLE RAM"), tema::rot()));
    linhaMemoria->addWidget(memoria_, 1);
    memoria->addLayout(linhaMemoria);
    memoria->addWidget(barraMemoria_);
    // Loading and loaded share one place as tall as the taller: a load that
    // starts or ends leaves the card's size, and so the whole page, alone.
    auto *paginaCarregando = new QWidget;
    auto *carregando = ui::caixa<QVBoxLayout>(paginaCarregando, 2);
    carregando->addWidget(carregando_);
    carregando->addSpacing(2);
    carregando->addWidget(progresso_);
    carregando->addStretch(1);
    auto *paginaCarregada = new QWidget;
    auto *carregada = ui::caixa<QVBoxLayout>(paginaCarregada, 2);
    carregada->addSpacing(2);
    carregada->addWidget(detalhe_);
    carregada->addWidget(blocoMemoria_);
    carregada->addStretch(1);
    lugarDoEstado_ = new QWidget;
    estados_ = new QStackedLayout(lugarDoEstado_);
    // The order of these two calls matters: refazer selects the pages by number, 0 for loading and
    // 1 for loaded.
    estados_->addWidget(paginaCarregando);
    estados_->addWidget(paginaCarregada);
    coluna->addWidget(lugarDoEstado_);
    coluna->addStretch(1);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new controles::Oled(conteudo));
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    g->aoTocar = [this] { seletor_instrumento::escolherInstrumento(this, slot_); };

    // Both run once by hand, after all widgets exist, so the screen has content before the first
    // notification.
    refazer();
    refazerMemoria();
    ui::ligar(this, {&ui::estado().slot(std::size_t(slot_))}, [this] { refazer(); });
    ui::ligar(this, {&ui::motor().ticks()}, [this] { refazerMemoria(); });
}

// Rewrites everything that depends on the slot, in one of three states: error, loading or loaded.
void OledSlot::refazer() {
    const nucleo::SlotInfo &s = ui::estado().slot(std::size_t(slot_)).valor();
    // An empty reference skips the library lookup. That case and a lookup that finds nothing both
    // end with the generic library title in the source line.
    const std::optional<nucleo::ItemBiblioteca> item = s.ref.empty() ? std::nullopt : ui::biblioteca().item(s.ref);
    // A category translated as "Piano" with the selo "Abc" reads "PIANO · ABC".
    fonte_->definirTexto(q(item ? t(item->categoria) + " · " + item->selo : t("BIBLIOTECA")).toUpper());
    nome_->definirTexto(q(s.nome).toUpper());
    nome_->definirEstilo(tema::mono(19, {.cor = s.erro ? tema::vermelhoErro : acento_, .peso = 700}));
    // An error wins over loading: a slot with both set shows the error alone.
    const bool erro = s.erro.has_value(), carregando = !erro && s.carregando;
    erro_->setVisible(erro);
    erro_->definirTexto(erro ? q(nucleo::idioma::traduzido(*s.erro)) : QString());
    // The error text stands in for the whole state area, so unlike a load, an error may change the
    // height of the card.
    lugarDoEstado_->setVisible(!erro);
    estados_->setCurrentIndex(carregando ? 0 : 1);
    // Outside a load these two keep their last values, which nobody sees because their page is not
    // the current one.
    if (carregando) {
        carregando_->definirTexto(q(textoCarregando(s)));
        progresso_->definirFracao(fracao(s.progresso));
    }
    // Written in every state, even when its page is hidden, so switching to that page does not
    // reveal the line of an earlier instrument.
    detalhe_->definirTexto(q(nucleo::idioma::traduzido(s.detalhe)).toUpper());
}

// Runs on every engine tick, so it touches just the memory text and its bar and leaves the slot's
// other texts alone.
void OledSlot::refazerMemoria() {
    const nucleo::Medidores &m = ui::motor().medidores();
    // The memory use and its budget are common to both kinds of slot; only the voice count
    // differs, taken from the piano layer for the piano slot and from the sample layer for any
    // other.
    const Memoria mem =
        palco::memoria(m.memoriaMiB, ui::biblioteca().orcamentoRam,
                       m.vozes[slot_ == nucleo::slotPiano ? nucleo::camadaPiano : nucleo::camadaSample]);
    memoria_->definirTexto(q(mem.texto));
    barraMemoria_->definirFracao(mem.fracao);
}

}  // namespace palco
