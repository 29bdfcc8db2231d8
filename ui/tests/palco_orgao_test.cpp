// The organ card, its drawbars and dialog, and the timbre sheets, on a state
// of their own, the fake clock and the recording fake engine.
#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/controles/barra_v.h"
#include "ui/controles/botao.h"
#include "ui/controles/texto_linha.h"
#include "ui/palco/cartao.h"
#include "ui/palco/cartoes.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/timbres_motor/timbres.h"
#include "ui/timbres_motor/timbres_motor.h"

namespace {

// Runs the event loop several times in a row, because handling one event can post another, such as
// a relayout or the next step of a task. The widgets and the modal list are read only after these
// passes; the clock does not move here, since it is a fake that advances by avancar() alone.
void rodar() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Member order matters here: members are destroyed in reverse, so janela goes first and takes the
// card, its child, with it while the services, the library, the state, the clock and the fake
// engine still exist. A test calls abrir() first, then acts through taps, drags or the state, and
// calls rodar() before it reads the widgets.
class Orgao : public testing::Test {
protected:
    apoio::MotorFalso falso;
    apoio::RelogioFalso relogio{7'000'000};
    nucleo::Estado estado{relogio};
    nucleo::Biblioteca bib;
    // Holds pointers to the three objects above, so it must be declared after them and before
    // janela, whose widgets may use the services until they are destroyed.
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &bib}};
    QWidget janela;
    palco::Cartao *cartao = nullptr;

    // The language is global and outlives a fixture, so each test sets it again: the texts
    // compared below are Portuguese. The state's port is connected before any card is built.
    Orgao() {
        nucleo::Idioma::atual() = "pt";
        estado.porta().ligar();
        bib.catalogo = {{{"id", "b3"}, {"name", "Órgão B3"}, {"cat", "Piano"}}};
    }
    // Gives the window and the card the same width, so the width under test is the one the card
    // sees. The card is placed by hand, without a layout: resizing only janela later leaves the
    // card at its old size.
    void abrir(int largura, int altura = 900) {
        janela.resize(largura, altura);
        cartao = palco::cartaoOrgao(2);
        cartao->setParent(&janela);
        cartao->setGeometry(0, 0, largura, altura);
        janela.show();
        rodar();
        relogio.avancar(1000);  // far from any earlier dialog
    }
    // Returns the first bank found in the card. It throws when there is none, because an ASSERT
    // macro cannot be used in a function that returns a value. Call it after abrir().
    palco::Drawbars &barras() {
        for (auto *d : cartao->findChildren<palco::Drawbars *>()) return *d;
        throw std::logic_error("sem drawbars");
    }
    std::vector<ui::Modal *> modais() { return ui::Modal::abertos(&janela); }
    // The reference comes straight from the search, so abrir() must have run and the card must
    // hold such a button.
    timbres_motor::BotaoTimbre &botaoTimbre() { return *cartao->findChild<timbres_motor::BotaoTimbre *>(); }
    // Drags a bar of the card's bank up by its whole height, from its middle.
    void arrastarBarra(QWidget &raiz, int i) {
        // The drag goes to whichever widget is on top at the bar's centre, as with a real pointer,
        // not straight to the bar. That lets the same helper check both a bar that moves and one
        // that something else covers. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        QWidget &b = *barras().barra(i);
        const QPoint meio = b.mapTo(&raiz, QRect(b.rect()).center());
        QWidget *alvo = raiz.childAt(meio);
        ASSERT_TRUE(alvo);
        // The point is mapped again because the widget hit may not be the bar itself. Y grows
        // downwards, so -100 is an upward drag.
        apoio::arrastar(*alvo, alvo->mapFrom(&raiz, meio), {0, -100});
        rodar();
    }
};

// 600 is the narrowest width at which the card's own bars move; the next test takes one pixel less
// and gets the dialog instead.
TEST_F(Orgao, Em600pxABarraMexeNoCartaoEVaiAoMotor) {
    abrir(600);
    EXPECT_FALSE(barras().abreDialogo());
    const double antes = estado.v("organ.db3");
    arrastarBarra(janela, 3);
    EXPECT_GT(estado.v("organ.db3"), antes);
    EXPECT_TRUE(modais().empty());
    bool enviado = false;
    // A drag may send several values on its way, and other parameters may be sent too, so one call
    // carrying the final value is enough. The size is tested first, which keeps the reads of
    // args[0] and args[1] in range.
    for (const auto &c : falso.de("se_param"))
        enviado |= c.args.size() == 2 && c.args[0] == 213 && c.args[1] == estado.v("organ.db3");
    EXPECT_TRUE(enviado);
    EXPECT_EQ(botaoTimbre().nome()->texto(), "REGISTRO EDITADO");
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("cartao_orgao_600")).isEmpty());
}

TEST_F(Orgao, Em599pxAbreODialogoENadaSeMexe) {
    abrir(599);
    EXPECT_TRUE(barras().abreDialogo());
    const std::string antes = timbres_motor::digitosDrawbars(estado);
    // The same gesture that raises the bar at 600 px must leave all nine digits as they were and
    // open one dialog.
    arrastarBarra(janela, 3);
    EXPECT_EQ(timbres_motor::digitosDrawbars(estado), antes);
    ASSERT_EQ(modais().size(), 1u);
    ui::Modal &dialogo = *modais()[0];
    rodar();
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("dialogo_drawbars")).isEmpty());
    // A drag in the dialog moves the bar, the digits there and on the card, and the timbre name.
    auto *bancoDialogo = dialogo.findChild<palco::Drawbars *>();
    ASSERT_TRUE(bancoDialogo);
    QWidget &b = *bancoDialogo->barra(8);
    // 300 px down is meant to run past the bottom of the bar, so the value must stop at 0.
    apoio::arrastar(b, QRectF(b.rect()).center(), {0, 300});
    rodar();
    EXPECT_EQ(estado.v("organ.db8"), 0);
    // The nine digits are grouped as two, four and three. Bar 8 is the last digit, now 0; the
    // fourth digit is still 0, so the first drag did not reach bar 3 either.
    EXPECT_EQ(dialogo.findChild<controles::TextoLinha *>(QStringLiteral("digitos"))->texto(), "88 8000 000");
    // The expected text comes from the parameter's own formatter, so this checks that the card
    // follows the dialog, whatever the wording for 0 is.
    EXPECT_EQ(barras().valor(8)->texto(), QString::fromStdString(nucleo::params().at("organ.db8").texto(0)));
    EXPECT_EQ(botaoTimbre().nome()->texto(), "REGISTRO EDITADO");
    dialogo.fechar(ui::Modal::cancelado);
    rodar();
    // A second opening less than 600 ms after the first is ignored.
    palco::abrirDrawbars(cartao);
    rodar();
    EXPECT_TRUE(modais().empty());
    // The fake clock has not moved since the first opening, so the refused call came 0 ms after it
    // and this step lands exactly on 600 ms, the first moment at which opening is allowed again.
    relogio.avancar(600);
    auto t = palco::abrirDrawbars(cartao);
    rodar();
    EXPECT_EQ(modais().size(), 1u);
    modais()[0]->fechar(ui::Modal::cancelado);
    rodar();
    // The task returned by the opening must be finished once its dialog has been closed and the
    // events have run.
    EXPECT_TRUE(t.pronta());
}

// The drawbar dialog keeps 10 px from the window's sides and 24 px from its
// top and bottom, which a low window fills.
TEST_F(Orgao, DialogoDasDrawbarsDezDosLadosVinteEQuatroEmCimaEEmBaixo) {
    abrir(599);
    struct Caso {
        int largura, altura;
        bool enche;  // the bars do not fit: the dialog takes the whole height it may
    };
    // The first case has height to spare, the second leaves only 300 - 48 = 252 px for the dialog,
    // and the third narrows the window to check the side margins at another width.
    for (const Caso c : {Caso{599, 900, false}, Caso{599, 300, true}, Caso{400, 700, false}}) {
        SCOPED_TRACE(std::to_string(c.largura) + "x" + std::to_string(c.altura));
        // Only the window changes size; the card keeps its 599 px. The dialog is therefore opened
        // by a direct call and measured against the window.
        janela.resize(c.largura, c.altura);
        relogio.avancar(60'000);  // far past the reopen guard of any earlier opening, in this test or another
        auto t = palco::abrirDrawbars(cartao);
        rodar();
        ASSERT_EQ(modais().size(), 1u);
        const QRect caixa = modais()[0]->cartao()->geometry();
        EXPECT_EQ(caixa.left(), 10);
        // QRect::right() is the last column inside the rectangle, so it is compared with the
        // window's last column, width - 1. At 599 px the dialog spans columns 10 to 588. The
        // bottom edge is measured in the same way.
        EXPECT_EQ(c.largura - 1 - caixa.right(), 10);
        EXPECT_GE(caixa.top(), 24);
        EXPECT_GE(c.altura - 1 - caixa.bottom(), 24);
        if (c.enche) {
            EXPECT_EQ(caixa.top(), 24);
            EXPECT_EQ(caixa.height(), c.altura - 48);
        }
        apoio::salvarTela(janela, QStringLiteral("dialogo_drawbars_%1x%2").arg(c.largura).arg(c.altura));
        modais()[0]->fechar(ui::Modal::cancelado);
        rodar();
        EXPECT_TRUE(t.pronta());
    }
}

TEST_F(Orgao, RegistroRapidoPassaPelasOitoLinhas) {
    abrir(900);
    auto *botao = cartao->findChild<controles::Botao *>(QStringLiteral("registro"));
    ASSERT_TRUE(botao);
    EXPECT_EQ(botao->rotulo(), "PADRÃO ▸");
    // Set before the tap so that a registration which also wrote the percussion would show up
    // below.
    estado.set("organ.perc", 0);
    apoio::tocar(*botao);
    rodar();
    EXPECT_EQ(timbres_motor::digitosDrawbars(estado), "888000000");
    EXPECT_EQ(botao->rotulo(), "TAVORIN ▸");
    EXPECT_EQ(estado.v("organ.perc"), 0);  // percussion is left alone
    // Turns the digits into 188000000, which match no quick row, so the label falls back to the
    // generic one. The next tap then starts from the first row, 888000000.
    estado.set("organ.db0", 1);
    rodar();
    EXPECT_EQ(botao->rotulo(), "REGISTRO ▸");
    apoio::tocar(*botao);
    // Read without rodar(): the state must already be changed when the tap returns, while the
    // label checked earlier was given the event loop first.
    EXPECT_EQ(timbres_motor::digitosDrawbars(estado), "888000000");
}

TEST_F(Orgao, ComAmostraAsDrawbarsFicamTravadas) {
    abrir(900);
    estado.set("organ.smp", 1);
    rodar();
    auto *aviso = cartao->findChild<QWidget *>(QStringLiteral("avisoAmostra"));
    ASSERT_TRUE(aviso);
    EXPECT_TRUE(aviso->isVisible());
    const std::string antes = timbres_motor::digitosDrawbars(estado);
    // At 900 px this drag would otherwise move the bar on the card, so unchanged digits show that
    // organ.smp holds them.
    arrastarBarra(janela, 5);
    EXPECT_EQ(timbres_motor::digitosDrawbars(estado), antes);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("cartao_orgao_amostra")).isEmpty());
    // This button sets organ.smp back to off, and the notice must disappear with it.
    apoio::tocar(*cartao->findChild<controles::Botao *>(QStringLiteral("voltarDrawbars")));
    rodar();
    EXPECT_FALSE(estado.on("organ.smp"));
    EXPECT_FALSE(aviso->isVisible());
}

TEST_F(Orgao, AvisoDaAmostraEmIngles) {
    // Set before the card is built, so its texts are English from the start.
    nucleo::Idioma::atual() = "en";
    abrir(900);
    estado.set("organ.smp", 1);
    rodar();
    EXPECT_EQ(cartao->findChild<controles::Botao *>(QStringLiteral("voltarDrawbars"))->rotulo(),
              "BACK TO THE DRAWBARS");
    // EXPECT does not end the test, so a failed comparison above still reaches this line and the
    // language does not leak into later tests.
    nucleo::Idioma::atual() = "pt";
}

TEST_F(Orgao, FolhaDeRegistrosDestacaAplicaEFechaNoSegundoToque) {
    abrir(900);
    auto tarefa = timbres_motor::escolherTimbreMotor(cartao, "organ");
    rodar();
    ASSERT_EQ(modais().size(), 1u);
    auto *folha = modais()[0]->findChild<timbres_motor::TimbresMotor *>();
    ASSERT_TRUE(folha);
    EXPECT_FALSE(folha->amostras());
    // ASSERT, because rows are indexed below. With 13 rows, index 12 is the last one, highlighted
    // for the state the test starts with.
    ASSERT_EQ(folha->linhas().size(), 13u);
    EXPECT_EQ(folha->destacada(), 12);
    relogio.avancar(100);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("folha_registros")).isEmpty());
    apoio::tocar(*folha->linhas()[1]);
    rodar();
    EXPECT_EQ(timbres_motor::registroAtual(estado), 1);
    EXPECT_EQ(folha->destacada(), 1);
    EXPECT_EQ(botaoTimbre().nome()->texto(), "GOSPEL");
    // A second tap on the same row 400 ms after the first closes the sheet; the synth test below
    // waits 600 ms and the sheet stays open.
    relogio.avancar(400);
    apoio::tocar(*folha->linhas()[1]);
    rodar();
    EXPECT_TRUE(modais().empty());
    EXPECT_TRUE(tarefa.pronta());
}

// The sheet is as tall as its registrations: all of them under a tall window,
// with room left above; under a low one it stops at 0.8 of the window and its
// list scrolls to the last row, which is never cut.
TEST_F(Orgao, FolhaDeRegistrosDoTamanhoDoConteudoAteOLimite) {
    struct Caso {
        int altura;
        bool cabe;
    };
    for (const Caso c : {Caso{1200, true}, Caso{640, false}}) {
        SCOPED_TRACE(c.altura);
        abrir(1024, c.altura);
        auto tarefa = timbres_motor::escolherTimbreMotor(cartao, "organ");
        rodar();
        ASSERT_EQ(modais().size(), 1u);
        const QWidget *cartaoFolha = modais()[0]->cartao();
        auto *folha = cartaoFolha->findChild<timbres_motor::TimbresMotor *>();
        auto *rolagem = folha->findChild<QScrollArea *>();
        ASSERT_TRUE(rolagem);
        // 960 px for the 1200 px window and 512 px for the 640 px one.
        const int limite = int(c.altura * 0.8);
        // Together with the next check this fixes the low window's sheet at exactly the limit: not
        // below it, and not above it.
        EXPECT_EQ(cartaoFolha->height() < limite, c.cabe) << cartaoFolha->height();
        EXPECT_LE(cartaoFolha->height(), limite);
        EXPECT_EQ(rolagem->verticalScrollBar()->maximum() > 0, !c.cabe);
        EXPECT_LE(rolagem->mapTo(cartaoFolha, QPoint(0, rolagem->height())).y(), cartaoFolha->height());
        // Scrolled to the end, the last row's bottom must lie within the viewport, or part of that
        // row could not be reached.
        rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
        const QWidget *ultima = folha->linhas().back();
        EXPECT_LE(ultima->mapTo(rolagem->viewport(), QPoint(0, ultima->height())).y(), rolagem->viewport()->height());
        EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("folha_registros_%1").arg(c.altura)).isEmpty());
        modais()[0]->fechar(ui::Modal::cancelado);
        rodar();
        EXPECT_TRUE(tarefa.pronta());
        // abrir() builds a new card each round. Deleting this one also takes it out of janela's
        // children, so it is not destroyed twice and the next round starts with a single card.
        delete cartao;
    }
}

TEST_F(Orgao, FolhaDoSynthComecaNaAbaCertaEAsAmostrasTrocamSoACamada) {
    abrir(900);
    // Oscillators off and layer on: with this state the sheet must open on the samples tab.
    estado.set("synth.osc", 0);
    estado.set("synth.la.on", 1);
    auto tarefa = timbres_motor::escolherTimbreMotor(cartao, "synth");
    rodar();
    auto *folha = modais()[0]->findChild<timbres_motor::TimbresMotor *>();
    EXPECT_TRUE(folha->amostras());
    auto *lista = folha->findChild<seletor_instrumento::ListaInstrumentos *>();
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->modo(), seletor_instrumento::Modo::biblioteca);
    relogio.avancar(100);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("folha_synth_amostras")).isEmpty());
    apoio::tocar(*lista->chips()[3]);  // none
    rodar();
    EXPECT_FALSE(estado.on("synth.la.on"));
    // Removing the layer must not switch the oscillators back on; the samples tab changes the
    // layer alone.
    EXPECT_FALSE(estado.on("synth.osc"));
    apoio::tocar(*folha->abas()[0]);
    rodar();
    EXPECT_FALSE(folha->amostras());
    EXPECT_EQ(folha->linhas().size(), 15u);
    EXPECT_EQ(folha->destacada(), -1);  // the oscillators are off
    // Applying a timbre also turns the oscillators on, which gives the sheet a row to highlight
    // again.
    apoio::tocar(*folha->linhas()[0]);
    rodar();
    EXPECT_TRUE(estado.on("synth.osc"));
    EXPECT_EQ(folha->destacada(), 0);
    relogio.avancar(600);
    apoio::tocar(*folha->linhas()[0]);  // 600 ms later: applies again, stays open
    rodar();
    EXPECT_EQ(modais().size(), 1u);
    modais()[0]->fechar(ui::Modal::cancelado);
    rodar();
    EXPECT_TRUE(tarefa.pronta());
}

}  // namespace
