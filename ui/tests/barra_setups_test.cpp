// The setups bar and its dialog on a state of their own, with a library that
// holds its loads until the test ends them.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "apoio.h"
#include "assentar.h"
#include "biblioteca_teste.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "pinturas.h"
#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/gestos.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/botao_texto.h"
#include "ui/controles/texto_linha.h"
#include "ui/setups/barra_setups.h"

namespace {

using nucleo::Preset;

// The state, clock and library are declared before the window, so the bar inside it is destroyed
// while they still exist. Nothing is stored at first: each test fills the setups it needs through
// guardar().
class Setups : public testing::Test {
protected:
    apoio::MotorFalso motor;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::BibliotecaDeTeste lib{{{"a", "Piano A"}, {"b", "Piano B"}}};
    nucleo::Estado estado{relogio};
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &lib.b}};
    QWidget janela;
    setups::BarraSetups *barra = nullptr;

    Setups() {
        nucleo::Idioma::atual() = "pt";
        estado.definirBiblioteca(&lib.b);
        estado.porta().ligar();
        auto *l = new QVBoxLayout(&janela);
        l->setContentsMargins(0, 0, 0, 0);
        barra = new setups::BarraSetups;
        l->addWidget(barra);
        l->addStretch(1);
        janela.resize(1400, 560);
        janela.show();
        apoio::assentar();
    }
    // The held loads are let go before the members are destroyed. The language is shared by the
    // whole process and one test changes it, so Portuguese is put back for whatever runs next.
    ~Setups() override {
        for (const char *id : {"a", "b"}) lib.terminar(id);
        apoio::rodarPor(20);  // loads let go end on workers too
        nucleo::Idioma::atual() = "pt";
    }

    // Setup i holding these instruments.
    void guardar(int i, const std::string &nome, const std::string &piano, int mensagens = 0) {
        // Setups are indexed from 0 but their ids count from 1: index 1 is "s2", and shows as
        // Setup 2.
        Preset p;
        p.id = nucleo::Estado::idSetup(i);
        p.nome = nome;
        p.piano = piano;
        p.sample = "";
        for (int m = 0; m < mensagens; ++m) p.midiOut.push_back({{"ch", 1}, {"pc", m}, {"msb", -1}, {"lsb", -1}});
        estado.setups[std::size_t(i)] = p;
        // Read before saving, so that a rebuild coming straight from the save is still seen as an
        // increase by the wait below.
        const int antes = barra->refeitas();
        estado._salvarPresets();
        // A button reads the name from the state at once; whether it is ready shows once the bar is made again.
        ASSERT_TRUE(apoio::rodarAte([&] { return barra->refeitas() > antes; }));
        apoio::assentar();
    }
    QString status(int i) { return barra->botao(i)->status(); }
    // A long press on the fake clock: the finger goes down, the clock moves 10 ms past the hold
    // time, and only then is it lifted. Lifting first would make it a tap.
    void segurar(QWidget &w) {
        apoio::apertar(w, QRectF(w.rect()).center());
        relogio.avancar(ui::Gestos::tempoSegurarMs + 10);
        apoio::soltar(w, QRectF(w.rect()).center());
        apoio::assentar();
    }
    ui::Modal *aberto() {
        const auto m = ui::Modal::abertos(&janela);
        return m.empty() ? nullptr : m.back();
    }
    QStringList botoes() {
        QStringList r;
        // Captions of the topmost dialog in the order its buttons were added; the list is empty
        // when no dialog is open.
        if (aberto())
            for (auto *b : aberto()->findChildren<controles::BotaoTexto *>()) r << b->rotulo();
        return r;
    }
    // For buttons that close the dialog. A caption that matches no button taps nothing, and the
    // wait for the dialog to close then fails the test.
    void escolher(const QString &rotulo) {
        for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
            if (b->rotulo() == rotulo) apoio::tocar(*b);
        ASSERT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
        apoio::assentar();
    }
    // Text of the notice label found in the window, or an empty string when there is none.
    QString avisoMostrado() {
        auto *l = janela.findChild<QLabel *>(QStringLiteral("aviso"));
        return l ? l->text() : QString();
    }
};

TEST_F(Setups, ProntidaoSegueAMemoriaSoQuandoMuda) {
    guardar(0, "VAZIO DE SLOTS", "");
    guardar(1, "PIANO A", "f:a");
    EXPECT_EQ(status(0), QStringLiteral("PRONTO"));  // no instrument to wait for
    EXPECT_EQ(status(1), QStringLiteral("SOB DEMANDA"));
    EXPECT_EQ(status(2), QStringLiteral("SEGURE P/ SALVAR"));
    EXPECT_EQ(barra->botao(2)->nome(), QStringLiteral("VAZIO"));
    EXPECT_EQ(barra->botao(2)->accessibleName(), QStringLiteral("Setup 3 vazio"));
    EXPECT_EQ(barra->botao(1)->accessibleName(), QStringLiteral("Setup 2: PIANO A"));
    EXPECT_EQ(barra->prontos().size(), 10u);

    // The instrument loads elsewhere: the button turns within a second, and
    // the bar refreshes only on that change.
    lib.segurar("a");
    const auto carga = lib.b.carregar("f:a");
    // Three seconds of checks pass while the load is still held, so refreshes they might cause are
    // already in the count taken next.
    relogio.avancar(3000);
    const int antes = barra->refeitas();
    lib.terminar("a");
    ASSERT_TRUE(apoio::rodarAte([&] { return bool(lib.b.carregado("f:a")); }));
    // The instrument is in memory, but the bar looks only when its timer fires and the clock has
    // not moved, so the old status must still show.
    EXPECT_EQ(status(1), QStringLiteral("SOB DEMANDA"));
    relogio.avancar(setups::BarraSetups::intervaloMs);
    EXPECT_EQ(status(1), QStringLiteral("PRONTO"));
    EXPECT_EQ(barra->refeitas(), antes + 1);
    // Five more checks find nothing new, and the bar must not be made again for them.
    relogio.avancar(5 * setups::BarraSetups::intervaloMs);
    EXPECT_EQ(barra->refeitas(), antes + 1);

    // The timer runs only while the bar is shown.
    const int timers = relogio.timersAtivos();
    barra->hide();
    EXPECT_EQ(relogio.timersAtivos(), timers - 1);
    barra->show();
    EXPECT_EQ(relogio.timersAtivos(), timers);
}

// Each status a button can show reads whole in its 124 px, in every language.
TEST_F(Setups, CadaEstadoCabeInteiroNoBotaoEmCadaLingua) {
    guardar(0, "A", "");
    guardar(1, "B", "f:a");
    // The three statuses come from three kinds of button: the current setup with an edit pending,
    // one whose instrument is not loaded, and the empty ones left over.
    estado.presetAtual = estado.setups[0]->id;
    estado.editado = true;
    for (const char *lingua : {"pt", "en", "es"}) {
        SCOPED_TRACE(lingua);
        nucleo::Idioma::atual() = lingua;
        barra->update();
        const QStringList vistos = apoio::textosVisiveis(*barra);
        // The Portuguese text is also the key that ui::tq looks up, so the expected words follow
        // the language set for this round.
        for (const char *texto : {"SEGURE P/ SALVAR", "* EDITADO", "SOB DEMANDA"})
            EXPECT_TRUE(vistos.contains(ui::tq(texto))) << texto << " in " << vistos.join(" | ").toStdString();
    }
}

TEST_F(Setups, AtualEditadoEToques) {
    guardar(0, "UM", "");
    guardar(1, "DOIS", "");
    apoio::tocar(*barra->botao(1));
    ASSERT_TRUE(apoio::rodarAte([&] { return estado.presetAtual.valor() == "s2"; }));
    estado.editado = true;
    EXPECT_TRUE(apoio::rodarAte([&] { return status(1) == QStringLiteral("* EDITADO"); })) << status(1).toStdString();
    EXPECT_EQ(status(0), QStringLiteral("PRONTO"));  // others never show the edit
    EXPECT_FALSE(apoio::salvarTela(*barra, QStringLiteral("setups_editado")).isEmpty());

    // Cleared while current: stays current, edited, empty.
    estado.limparSetup(1);
    // Being empty wins over being edited: the button goes back to the hint on how to save, though
    // s2 is still the current preset.
    EXPECT_TRUE(apoio::rodarAte([&] { return status(1) == QStringLiteral("SEGURE P/ SALVAR"); }))
        << status(1).toStdString();
    EXPECT_EQ(estado.presetAtual.valor(), "s2");

    // A tap on an empty setup calls nothing and says how to store one.
    apoio::tocar(*barra->botao(4));
    const QString comoGravar = QStringLiteral("Setup 5 está vazio — segure o botão para gravar o som de agora nele.");
    EXPECT_TRUE(apoio::rodarAte([&] { return avisoMostrado() == comoGravar; })) << avisoMostrado().toStdString();
    apoio::assentar();
    EXPECT_EQ(estado.presetAtual.valor(), "s2");
}

TEST_F(Setups, TrocaDeProgramaRepintaSoOsBotoesQueMudam) {
    guardar(0, "UM", "");
    guardar(1, "DOIS", "");
    // Both recorders start after the setups are stored, so the repaints that storing causes are
    // not counted.
    apoio::Pinturas umDois(janela, {barra->botao(0), barra->botao(1)});
    apoio::Pinturas outros(janela, {barra->botao(4), barra->botao(7)});  // beyond the glow of button 1
    // None of these ids is a setup's, so no button gains or loses its current mark and nothing may
    // be painted.
    for (const char *id : {"f02", "f03", "f04"}) {
        estado.presetAtual = id;
        apoio::assentar();
    }
    EXPECT_EQ(umDois.vezes, 0);  // stepping through programs leaves the setups as they were
    estado.presetAtual = "s2";
    EXPECT_TRUE(apoio::rodarAte([&] { return umDois.vezes > 0; }));
    EXPECT_TRUE(umDois.regiao.intersects(umDois.ocupada({barra->botao(1)})));
    EXPECT_EQ(outros.vezes, 0);
}

TEST_F(Setups, SegurarTravadoSoAvisa) {
    // With the screen locked, a full hold opens no dialog and only raises the notice.
    estado.telaTravada = true;
    segurar(*barra->botao(0));
    EXPECT_FALSE(aberto());
    EXPECT_EQ(avisoMostrado(),
              QStringLiteral("Tela travada: destrave (segure o cadeado) para gravar ou renomear o setup."));
}

TEST_F(Setups, DialogoDoSetupVazioSalvaComEnter) {
    segurar(*barra->botao(2));
    ASSERT_TRUE(aberto());
    auto *titulo = aberto()->findChild<controles::TextoLinha *>(QStringLiteral("titulo"));
    EXPECT_EQ(titulo->texto(), QStringLiteral("SETUP 03"));
    // In the panel's mono face, not the dialogs' heading face.
    EXPECT_EQ(titulo->sizeHint().width(),
              QFontMetrics(tema::fonteMono(14, 700)).horizontalAdvance(QStringLiteral("SETUP 03")) + 1);
    EXPECT_EQ(botoes(), (QStringList{"CANCELAR", "SALVAR AQUI"}));
    auto *campo = aberto()->findChild<QLineEdit *>(QStringLiteral("nome"));
    ASSERT_TRUE(campo);
    // Filled with the current program's name, all selected: typing replaces it.
    EXPECT_EQ(campo->text().toStdString(), estado.preset(estado.presetAtual.valor())->nome);
    EXPECT_EQ(campo->selectedText(), campo->text());
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("setups_dialogo_vazio")).isEmpty());
    // Saving with an empty name falls back to the setup's own label: index 2 becomes "SETUP 03".
    // Enter does the same as SALVAR AQUI, and the new setup becomes the current one, "s3".
    campo->clear();
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
    apoio::assentar();
    ASSERT_TRUE(estado.setups[2]);
    EXPECT_EQ(estado.setups[2]->nome, "SETUP 03");
    EXPECT_EQ(estado.presetAtual.valor(), "s3");
    EXPECT_EQ(avisoMostrado(), QStringLiteral("Setup 03 \"SETUP 03\" salvo."));
}

TEST_F(Setups, DialogoDoSetupCheioRenomeiaELimpa) {
    // The single stored message is what puts the dot on the dialog's MIDI OUT button.
    guardar(0, "SHOW", "", 1);
    segurar(*barra->botao(0));
    EXPECT_EQ(botoes(), (QStringList{"CANCELAR", "LIMPAR", "NOTAS", "MIDI OUT ●", "RENOMEAR", "SALVAR AQUI"}));
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("setups_dialogo")).isEmpty());
    // Outer spaces are trimmed and the rest upper-cased, so "  balada " is stored as "BALADA".
    aberto()->findChild<QLineEdit *>(QStringLiteral("nome"))->setText(QStringLiteral("  balada "));
    escolher(QStringLiteral("RENOMEAR"));
    EXPECT_EQ(estado.setups[0]->nome, "BALADA");
    EXPECT_EQ(barra->botao(0)->nome(), QStringLiteral("BALADA"));

    segurar(*barra->botao(0));
    // Only spaces leave nothing after trimming, and the rename then keeps the old name; it does
    // not fall back to "SETUP 01" as a save into an empty setup would.
    aberto()->findChild<QLineEdit *>(QStringLiteral("nome"))->setText(QStringLiteral("   "));
    escolher(QStringLiteral("RENOMEAR"));
    EXPECT_EQ(estado.setups[0]->nome, "BALADA");

    segurar(*barra->botao(0));
    escolher(QStringLiteral("CANCELAR"));
    EXPECT_TRUE(estado.setups[0]);

    segurar(*barra->botao(0));
    escolher(QStringLiteral("LIMPAR"));
    // Clearing empties the slot itself, where cancelling just above left it filled.
    EXPECT_FALSE(estado.setups[0]);
    EXPECT_EQ(avisoMostrado(), QStringLiteral("Setup 01 esvaziado."));
}

TEST_F(Setups, AbridorFechadoDescartaOResultado) {
    segurar(*barra->botao(5));
    ASSERT_TRUE(aberto());
    // The bar that opened the dialog is hidden while the dialog stays up. Saving still closes it,
    // but the answer must be dropped, so index 5 stays empty.
    barra->hide();
    escolher(QStringLiteral("SALVAR AQUI"));
    EXPECT_FALSE(estado.setups[5]);
}

}  // namespace
