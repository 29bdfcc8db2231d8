// The program dialogs on a state of their own, opened from a screen that may
// go away before they close.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "apoio.h"
#include "bluetooth_falso.h"
#include "dispositivos_midi_falsos.h"
#include "midi_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"
#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/aviso.h"
#include "ui/controles/botao_texto.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/dialogos.h"
#include "ui/tema/tema.h"

namespace {

using nucleo::Preset;

// Opens the program dialogs against an in-memory state and a fake clock, then drives them as a
// player would, by typing and tapping. A test calls a dialog function with `tela`, gets back a
// task, works on the topmost modal of `janela` through the helpers, and ends with `terminar`,
// which runs the event loop until the task is done. Results are then read from `estado` and from
// the notice left in the window. The MIDI OUT tests build on the same base and add a MIDI service
// with fake devices.
class Dialogos : public testing::Test {
protected:
    // Declared first because `estado` is built from it and `troca` holds the addresses of both;
    // members are constructed in declaration order and destroyed in reverse.
    apoio::RelogioFalso relogio{0};
    nucleo::Estado estado{relogio};
    ui::Troca troca{{.estado = &estado, .relogio = &relogio}};
    // Declared after the state and the services, so the window and any dialog still in it are
    // destroyed while those are alive.
    std::unique_ptr<QWidget> janela;
    // Owned by `janela` through the Qt parent link. The QPointer turns null when the widget is
    // deleted, which lets tests close the screen early without leaving a stale pointer.
    QPointer<QWidget> tela;  // the screen that opens the dialogs

    // The language is set before any widget exists, since the expected texts in most tests are
    // written in Portuguese.
    Dialogos() {
        nucleo::Idioma::atual() = "pt";
        novaJanela();
    }
    // The language lives outside the fixture, so the tests that loop over "pt", "en" and "es"
    // would otherwise leave "es" behind for the next one.
    ~Dialogos() override { nucleo::Idioma::atual() = "pt"; }
    // A window of its own, so each notice is the first of its window.
    void novaJanela() {
        // Replacing the pointer destroys the old window with all its children, so `tela` is null
        // from here until the new screen is assigned below.
        janela = std::make_unique<QWidget>();
        janela->setAutoFillBackground(true);
        janela->resize(700, 560);
        tela = new QWidget(janela.get());
        tela->resize(janela->size());
        janela->show();
    }

    // Takes the last of the window's open modals, or null when none is open. The search starts at
    // the window, not at `tela`, so it still works after the screen has been deleted.
    ui::Modal *aberto() {
        const auto m = ui::Modal::abertos(janela.get());
        return m.empty() ? nullptr : m.back();
    }
    // An empty name matches any descendant of type W, so `no<QCheckBox>()` gives the first check
    // box. Null means either no open dialog or no such widget, which lets a test check that
    // something is absent.
    template <class W>
    W *no(const QString &nome = {}) {
        return aberto() ? aberto()->findChild<W *>(nome) : nullptr;
    }
    // Matches the label exactly, in the language now in use, so tests that switch language must
    // pass the translated text. A missing button records a failure without stopping the test and
    // gives null.
    controles::BotaoTexto *botao(const QString &rotulo) {
        if (aberto())
            for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
                if (b->rotulo() == rotulo) return b;
        ADD_FAILURE() << "no button " << rotulo.toStdString();
        return nullptr;
    }
    // With no such button, the failure has already been recorded by `botao` and the tap is
    // skipped.
    void tocar(const QString &rotulo) {
        if (controles::BotaoTexto *b = botao(rotulo)) apoio::tocar(*b);
    }
    // The dialog's own buttons, in order (not the rows' ✕ nor the add button).
    QStringList botoes() {
        QStringList r;
        if (aberto())
            for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
                if (b->rotulo() != QStringLiteral("✕") && !b->rotulo().startsWith(QLatin1Char('+'))) r << b->rotulo();
        return r;
    }
    // Needs an open dialog with a title; the lookup result is used without a null check.
    QString titulo() { return no<controles::TextoLinha>(QStringLiteral("titulo"))->texto(); }
    // Searches the whole window rather than the dialog, because the notice is read after the
    // dialog has closed. No notice gives an empty string.
    QString avisoMostrado() {
        auto *l = janela->findChild<QLabel *>(QStringLiteral("aviso"));
        return l ? l->text() : QString();
    }
    // Processes events until the dialog's task is ready, and only then takes its result. The fatal
    // assertion leaves this helper, not the calling test, so the checks after the call still run
    // on a timeout.
    void terminar(const nucleo::Tarefa<void> &t) {
        ASSERT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
        t.resultado();
    }
    std::size_t doUsuario() const {
        return std::count_if(estado.presets.begin(), estado.presets.end(), [](const Preset &p) { return !p.fabrica; });
    }
};

// Runs the save dialog through a table of cases that share one state. Programs saved by one case
// remain for the next, so the order of the table is part of the expected values.
TEST_F(Dialogos, SalvarComoNovoSobrescreverEEnter) {
    Preset meu;
    meu.id = "u1";
    // Markup and a placeholder-like `{1}` in the name show that the dialog prints names literally,
    // neither as rich text nor as a template.
    meu.nome = "MEU <b>{1}</b>";
    meu.notas = "Dm";
    estado.presets.push_back(meu);
    Preset setup;
    setup.id = "s1";
    setup.nome = "SETUP 01";
    // A setup is kept outside `presets`, yet `estado.preset("s1")` finds it, so it can be loaded
    // and overwritten like a user program.
    estado.setups[0] = setup;
    // Copied by value, because saving appends to `presets` and could move its elements.
    const std::string fabrica = estado.presets.front().nome;

    // One way through the dialog. An empty `salvoComo` means nothing is stored; otherwise an empty
    // `id` means a new program is appended, and a filled one names the program overwritten.
    struct Caso {
        const char *nome;
        std::string atual;
        bool editado;
        std::vector<std::string> setlist;
        QString digitar;   // empty: keep the field as it opened
        const char *acao;  // a button, or "Enter"
        QStringList botoes;
        QString status;
        bool caixa;
        std::string salvoComo;  // the stored name of the new or overwritten program
        std::string id;         // of the program that took the sound ("" = a new one)
        QString aviso;
    };
    // Undo is offered when a program that exists has edits, and overwrite when that program is not
    // a factory one. Enter overwrites where that is offered and otherwise saves as new. Names are
    // trimmed and upper-cased ("  balada  " becomes "BALADA"), a taken name gets " 2", and an
    // empty one becomes "PROGRAMA n": with "u1" and the copy saved by the first case already
    // there, n is 3.
    const Caso casos[] = {
        {"fábrica com o mesmo nome",
         "f01",
         true,
         {},
         {},
         "SALVAR COMO NOVO",
         {"DESFAZER EDIÇÕES", "CANCELAR", "SALVAR COMO NOVO"},
         QStringLiteral("Carregado: %1  ·  de fábrica (não pode ser sobrescrito)\nCom edições ainda não salvas.")
             .arg(QString::fromStdString(fabrica)),
         false,
         fabrica + " 2",
         "",
         QStringLiteral("Programa \"%1 2\" salvo.").arg(QString::fromStdString(fabrica))},
        {"nenhum programa: Enter salva como novo",
         "zzz",
         true,
         {},
         {},
         "Enter",
         {"CANCELAR", "SALVAR COMO NOVO"},
         QStringLiteral("O programa carregado não existe mais."),
         false,
         "PROGRAMA 3",
         "",
         QStringLiteral("Programa \"PROGRAMA 3\" salvo.")},  // two user programs before it
        {"setup: Enter sobrescreve",
         "s1",
         false,
         {},
         QStringLiteral("  balada  "),
         "Enter",
         {"CANCELAR", "SOBRESCREVER", "SALVAR COMO NOVO"},
         QStringLiteral("Carregado: SETUP 01\nSem edições."),
         false,
         "BALADA",
         "s1",
         QStringLiteral("\"BALADA\" salvo.")},
        {"com setlist: entra logo depois",
         "u1",
         false,
         {"f02", "u1", "f03"},
         QStringLiteral("nova"),
         "SALVAR COMO NOVO",
         {"CANCELAR", "SOBRESCREVER", "SALVAR COMO NOVO"},
         QStringLiteral("Carregado: MEU <b>{1}</b>\nSem edições."),
         true,
         "NOVA",
         "",
         QStringLiteral("Programa \"NOVA\" salvo e colocado na setlist.")},
        {"cancelar",
         "u1",
         true,
         {},
         QStringLiteral("outro"),
         "CANCELAR",
         {"DESFAZER EDIÇÕES", "CANCELAR", "SOBRESCREVER", "SALVAR COMO NOVO"},
         QStringLiteral("Carregado: MEU <b>{1}</b>\nCom edições ainda não salvas."),
         false,
         "",
         "",
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The loaded program, the setlist and the edited flag are set anew for each case before
        // the dialog opens, while `presets` keeps growing.
        estado.presetAtual = c.atual;
        estado.setlist = c.setlist;
        estado.editado = c.editado;
        const std::size_t antes = estado.presets.size();
        const auto t = programas::dialogoSalvar(tela);
        // The dialog is already open when the call returns, with no turn of the event loop in
        // between. The assertion is fatal because everything below works on that dialog.
        ASSERT_NE(aberto(), nullptr);
        EXPECT_EQ(titulo(), QStringLiteral("SALVAR PROGRAMA"));
        EXPECT_EQ(botoes(), c.botoes);
        EXPECT_EQ(no<QLabel>(QStringLiteral("status"))->text(), c.status);
        // The setlist choice appears only in the case whose setlist is not empty, and it starts
        // checked.
        EXPECT_EQ(no<QCheckBox>() != nullptr, c.caixa);
        if (c.caixa) {
            EXPECT_TRUE(no<QCheckBox>()->isChecked());
        }
        auto *nome = no<QLineEdit>(QStringLiteral("nome"));
        // Points into the state's own storage, so it is read only before the tap that may append a
        // program. It is null for "zzz", whose field must open empty.
        const Preset *carregado = estado.preset(c.atual);
        EXPECT_EQ(nome->text(), carregado ? QString::fromStdString(carregado->nome) : QString());
        EXPECT_EQ(nome->selectedText(), nome->text());  // typing replaces it
        EXPECT_EQ(janela->focusWidget(), nome);
        if (!c.digitar.isEmpty()) nome->setText(c.digitar);
        // The string_view makes this a comparison of characters; two plain C strings would be
        // compared by address.
        if (std::string_view(c.acao) == "Enter")
            QTest::keyClick(nome, Qt::Key_Return);
        else
            tocar(QString::fromUtf8(c.acao));
        terminar(t);
        EXPECT_EQ(avisoMostrado(), c.aviso);
        if (c.salvoComo.empty()) {
            EXPECT_EQ(estado.presets.size(), antes);
        } else if (c.id.empty()) {
            // Fatal, since `back()` below is the new program only if exactly one was appended.
            // That program must also become the current one.
            ASSERT_EQ(estado.presets.size(), antes + 1);
            EXPECT_EQ(estado.presets.back().nome, c.salvoComo);
            EXPECT_EQ(estado.presetAtual.valor(), estado.presets.back().id);
            if (c.caixa) {
                // The new program goes right after the current one: {f02, u1, f03} becomes {f02,
                // u1, new, f03}, which puts it at index 2.
                EXPECT_EQ(estado.setlist[2], estado.presets.back().id);
            }
        } else {
            EXPECT_EQ(estado.preset(c.id)->nome, c.salvoComo);
        }
        novaJanela();
    }
}

// The setlist choice reads whole in every language within the dialog's width,
// and a tap on its text toggles it.
TEST_F(Dialogos, SalvarMostraAEscolhaDaSetlistInteiraETocarNoTextoAlterna) {
    estado.presetAtual = "f01";
    // The setlist must not be empty, or the dialog would show no check box to test.
    estado.setlist = {"f01"};
    for (const char *lingua : {"pt", "en", "es"}) {
        SCOPED_TRACE(lingua);
        nucleo::Idioma::atual() = lingua;
        const auto t = programas::dialogoSalvar(tela);
        // Lets the layout give the label its final size before its geometry is measured.
        QCoreApplication::processEvents();
        auto *texto = no<QLabel>(QStringLiteral("textoCaixa"));
        ASSERT_NE(texto, nullptr);
        const QString esperado = ui::tq("Programa novo entra na setlist, logo depois do atual");
        EXPECT_EQ(texto->text(), esperado);
        EXPECT_GE(texto->height(), texto->heightForWidth(texto->width()));  // every line shown
        EXPECT_LE(texto->geometry().right(), texto->parentWidget()->width());
        // The wording is in a separate label, so the box itself has to carry it as its accessible
        // name for screen readers.
        EXPECT_EQ(no<QCheckBox>()->accessibleName(), esperado);
        if (std::string_view(lingua) == "en") {
            EXPECT_FALSE(apoio::salvarTela(*janela, QStringLiteral("dialogo_salvar_en")).isEmpty());
        }
        EXPECT_TRUE(no<QCheckBox>()->isChecked());
        // The tap lands on the label, not on the box, and must still clear the check.
        apoio::tocar(*texto);
        EXPECT_FALSE(no<QCheckBox>()->isChecked());
        tocar(ui::tq("CANCELAR"));
        terminar(t);
        novaJanela();
    }
}

// The dialog belongs to the window, so it outlives the screen that opened it and its buttons still
// answer. Saving must then store nothing, while the task still has to finish or `terminar` would
// time out.
TEST_F(Dialogos, SalvarComATelaQueAbriuJaFechadaNaoFazNada) {
    estado.presetAtual = "f01";
    const std::size_t antes = estado.presets.size();
    const auto t = programas::dialogoSalvar(tela);
    delete tela.data();
    tocar(QStringLiteral("SALVAR COMO NOVO"));
    terminar(t);
    EXPECT_EQ(estado.presets.size(), antes);
}

// The caret of the fields typed into is the theme's cyan, standing just after
// the text typed, in a one-line field as in the notes box.
TEST_F(Dialogos, CursorCianoDepoisDoTexto) {
    Preset p;
    p.id = "u7";
    p.nome = "A";
    estado.presets.push_back(p);
    estado.presetAtual = "u7";
    struct Caso {
        const char *nome;
        // Both members are functions because each dialog must be opened inside the loop, and its
        // field can be looked up only after that.
        std::function<nucleo::Tarefa<void>()> abrir;
        std::function<QWidget *()> superficie;  // where the field's text is painted
    };
    const Caso casos[] = {
        {"notas", [&] { return programas::dialogoNotas(tela, "u7"); },
         [&]() -> QWidget * { return no<QPlainTextEdit>(QStringLiteral("notas"))->viewport(); }},
        {"nome", [&] { return programas::dialogoSalvar(tela); },
         [&]() -> QWidget * { return no<QLineEdit>(QStringLiteral("nome")); }},
    };
    // Keyboard focus takes effect only in an active window, and without it the field would show no
    // caret.
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto t = c.abrir();
        // The case name doubles as the field's object name.
        QWidget *campo = no<QWidget>(QString::fromLatin1(c.nome));
        ASSERT_TRUE(campo);
        campo->setFocus();
        // The name field opens with its text selected. End drops the selection and moves the caret
        // to the end, so typing gives "ADm" instead of replacing the "A".
        QTest::keyClick(campo, Qt::Key_End);
        QTest::keyClicks(campo, QStringLiteral("Dm"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(campo->hasFocus());
        const QImage img = apoio::imagemDe(*c.superficie());
        const QRect cursor = apoio::caixaPerto(img, tema::ciano, 8);
        ASSERT_FALSE(cursor.isEmpty());
        EXPECT_EQ(cursor.width(), 1);
        EXPECT_GE(cursor.height(), 10);
        // The text is light, the caret after its last letter.
        const QRect texto = apoio::caixaPerto(img, 0xFFFFFFFF, 100);
        ASSERT_FALSE(texto.isEmpty());
        // The caret may start on the last text column or up to three pixels after it: with the
        // text ending at column 40, columns 40 to 43 pass.
        EXPECT_GE(cursor.left(), texto.right());
        EXPECT_LE(cursor.left(), texto.right() + 3);
        apoio::salvarTela(*janela, QStringLiteral("cursor_") + QString::fromLatin1(c.nome));
        // Closes through the modal itself with the cancelled result, so the same line serves both
        // dialogs whatever their buttons.
        aberto()->fechar(ui::Modal::cancelado);
        terminar(t);
    }
}

TEST_F(Dialogos, NotasApagarSoComNotasEGuardadasMesmoSemATela) {
    Preset p;
    p.id = "u7";
    p.nome = "A {1} <i>x</i>";
    estado.presets.push_back(p);

    auto t = programas::dialogoNotas(tela, "u7");
    EXPECT_EQ(titulo(), QStringLiteral("ANOTAÇÕES · A {1} <i>x</i>"));  // as typed
    EXPECT_EQ(botoes(), (QStringList{"CANCELAR", "SALVAR"}));
    auto *campo = no<QPlainTextEdit>(QStringLiteral("notas"));
    EXPECT_EQ(janela->focusWidget(), campo);
    EXPECT_EQ(campo->placeholderText(), QStringLiteral("ex.: Dm · intro 4 compassos · solo depois do 2º refrão"));
    // The outer spaces are to be trimmed on saving, while the markup stays as plain characters.
    campo->setPlainText(QStringLiteral("  Dm · <b>intro</b>  "));
    EXPECT_FALSE(apoio::salvarTela(*janela, QStringLiteral("dialogo_notas")).isEmpty());
    // Notes are stored by program id and do not depend on the screen, unlike the save and MIDI OUT
    // dialogs, which drop their result once it is gone.
    delete tela.data();  // the notes are kept all the same
    tocar(QStringLiteral("SALVAR"));
    terminar(t);
    EXPECT_EQ(estado.preset("u7")->notas, "Dm · <b>intro</b>");

    // The first screen was deleted above and `tela` is null, so the next dialogs need a new one.
    tela = new QWidget(janela.get());
    t = programas::dialogoNotas(tela, "u7");
    // Erasing is offered now because the first round left notes stored; erasing leaves an empty
    // string.
    EXPECT_EQ(botoes(), (QStringList{"CANCELAR", "APAGAR", "SALVAR"}));
    tocar(QStringLiteral("APAGAR"));
    terminar(t);
    EXPECT_EQ(estado.preset("u7")->notas, "");

    // An unknown id gives a task that is already finished, so no events need to run before
    // checking it.
    t = programas::dialogoNotas(tela, "nada");  // names nothing: nothing opens
    EXPECT_TRUE(t.pronta());
    EXPECT_EQ(aberto(), nullptr);
}

// Adds a running MIDI service with one connected fake device, and a program "u3" holding one
// message. Rows of the dialog are handled as groups of four text fields: channel, program, bank
// MSB and bank LSB.
class DialogoMidiOut : public Dialogos {
protected:
    nucleo::Configuracao cfg;
    apoio::DispositivosMidiFalsos servico;
    apoio::BluetoothFalso bt;
    // Declared last because it is built from the fake services and its first callback returns
    // `cfg` by reference. The second callback ignores what it is given, so nothing is saved.
    nucleo::Midi midi{servico, bt, {[this]() -> nucleo::Configuracao & { return cfg; }, [](const auto &) {}}};

    DialogoMidiOut() {
        // The device is listed before the service starts, and `esperar` finishes the start before
        // any test sends a message.
        servico.lista = {
            apoio::dispositivo("usb:a", nucleo::TipoDispositivo::outro, nucleo::Conexao::conectado, "Teclado")};
        apoio::esperar(midi.iniciar());
        // The state receives a bare pointer to `midi` and does not own it.
        estado.definirSaidaMidi(&midi);
        Preset p;
        p.id = "u3";
        p.nome = "ÓRGÃO";
        // The program number is stored from 0 and shown from 1, so 9 opens as "10". A bank value
        // of -1 means none and opens as an empty field, while 0 is a real value and shows as "0".
        p.midiOut = {{{"ch", 2}, {"pc", 9}, {"msb", 0}, {"lsb", -1}}};
        estado.presets.push_back(p);
    }
    // `midi` belongs to this derived class and is destroyed before the base's `estado`, so the
    // state must let go of the pointer first.
    ~DialogoMidiOut() override { estado.definirSaidaMidi(nullptr); }

    QList<QLineEdit *> campos() { return aberto()->findChildren<QLineEdit *>(); }
    // Adds rows with the dialog's own button until there are enough, then writes each one. Rows
    // beyond those given are left as they are.
    void preencher(const std::vector<QStringList> &linhas) {
        while (int(campos().size()) / 4 < int(linhas.size())) tocar(QStringLiteral("+ OUTRA MENSAGEM (outro canal)"));
        // The list is fetched again after the rows are added, since each call is a snapshot. Field
        // i of row r is at r * 4 + i, so the third field of the second row is at 6.
        const auto c = campos();
        for (std::size_t r = 0; r < linhas.size(); ++r)
            for (int i = 0; i < 4; ++i) c[r * 4 + i]->setText(linhas[r][i]);
    }
};

TEST_F(DialogoMidiOut, AbreComAsMensagensETestarMandaSeisEmOrdem) {
    auto t = programas::dialogoMidiOut(tela, "u3");
    EXPECT_EQ(titulo(), QStringLiteral("MIDI OUT · ÓRGÃO"));
    EXPECT_EQ(botoes(), (QStringList{"CANCELAR", "TESTAR AGORA", "SALVAR"}));
    QStringList abertos;
    for (auto *c : campos()) abertos << c->text();
    EXPECT_EQ(abertos, (QStringList{"2", "10", "0", ""}));
    preencher({{"1", "5", "1", "2"}, {"2", "7", "3", "4"}});
    // The output counter must go up by one for the whole test, not once for each of the six
    // messages.
    const auto saidas = estado.midi().contadorSaida.valor();
    tocar(QStringLiteral("TESTAR AGORA"));
    using B = nucleo::BytesMidi;
    // Each row sends bank MSB (controller 0), bank LSB (controller 32) and then program change,
    // because a MIDI bank select takes effect at the program change that follows. Channel 1 gives
    // status bytes 0xB0 and 0xC0, channel 2 gives 0xB1 and 0xC1, and programs 5 and 7 go out as 4
    // and 6.
    const std::vector<B> esperados{{0xB0, 0, 1}, {0xB0, 32, 2}, {0xC0, 4}, {0xB1, 0, 3}, {0xB1, 32, 4}, {0xC1, 6}};
    std::vector<B> enviados;
    // Only the bytes are compared; the destination id of each message is dropped.
    for (const auto &[id, bytes] : servico.enviados) enviados.push_back(bytes);
    EXPECT_EQ(enviados, esperados);
    EXPECT_EQ(estado.midi().contadorSaida.valor(), saidas + 1);
    EXPECT_NE(aberto(), nullptr);                        // testing leaves the dialog open
    EXPECT_EQ(estado.preset("u3")->midiOut.size(), 1u);  // and stores nothing
    EXPECT_FALSE(apoio::salvarTela(*janela, QStringLiteral("dialogo_midi_out")).isEmpty());
    tocar(QStringLiteral("SALVAR"));
    terminar(t);
    EXPECT_EQ(estado.preset("u3")->midiOut.size(), 2u);
    // The stored text adds "s" to "mensagem", as its English and Spanish forms need.
    EXPECT_EQ(avisoMostrado().toStdString(), "MIDI OUT de \"ÓRGÃO\" salvo (2 mensagems).");
}

TEST_F(DialogoMidiOut, QuatroLinhasNoMaximoESemProgramaApaga) {
    auto t = programas::dialogoMidiOut(tela, "u3");
    preencher({{"1", "1", "", ""}, {"2", "1", "", ""}, {"3", "1", "", ""}, {"4", "1", "", ""}});
    // Four rows of four fields. At that limit the add button is hidden but not deleted, so it can
    // still be found by its label.
    EXPECT_EQ(campos().size(), 16u);
    EXPECT_FALSE(botao(QStringLiteral("+ OUTRA MENSAGEM (outro canal)"))->isVisible());
    // The first row has "1" as its channel too, so the width of 84 picks out the program fields. A
    // row without a program is not stored, and with none left the save counts as erasing the
    // messages.
    for (auto *c : campos())
        if (c->text() == QStringLiteral("1") && c->width() == 84) c->clear();  // every PROGRAMA empty
    tocar(QStringLiteral("SALVAR"));
    terminar(t);
    EXPECT_TRUE(estado.preset("u3")->midiOut.empty());
    EXPECT_EQ(avisoMostrado(), QStringLiteral("MIDI OUT de \"ÓRGÃO\" apagado."));

    estado.definirMidiOut("u3", {});
    // The row offered by default is channel 1, program 1 and no bank.
    t = programas::dialogoMidiOut(tela, "u3");  // no messages: one new row
    QStringList abertos;
    for (auto *c : campos()) abertos << c->text();
    EXPECT_EQ(abertos, (QStringList{"1", "1", "", ""}));
    for (auto *x : aberto()->findChildren<controles::BotaoTexto *>())
        if (x->rotulo() == QStringLiteral("✕")) apoio::tocar(*x);
    // The removed rows are deleted later by posted events. Sending those events explicitly makes
    // the fields really go before they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(campos().empty());
    tocar(QStringLiteral("CANCELAR"));
    terminar(t);
}

// The edited channel 5 must not reach the state: the stored message keeps channel 2, and no notice
// appears.
TEST_F(DialogoMidiOut, ComATelaFechadaOResultadoSePerde) {
    auto t = programas::dialogoMidiOut(tela, "u3");
    preencher({{"5", "9", "", ""}});
    delete tela.data();
    tocar(QStringLiteral("SALVAR"));
    terminar(t);
    EXPECT_EQ(estado.preset("u3")->midiOut.front().at("ch"), 2);
    EXPECT_EQ(avisoMostrado(), QString());
}

// The card grows with each row up to the window's height less its margins;
// past that the body scrolls, and a row just added is scrolled into view.
TEST_F(DialogoMidiOut, CartaoCresceComALinhaEAMostra) {
    struct Caso {
        int alturaJanela;
        bool cabe;  // the four rows fit without scrolling
    };
    // With 16 pixels of margin above and below, the card may reach 528 pixels in the tall window
    // and 228 in the short one.
    for (const Caso c : {Caso{560, true}, Caso{260, false}}) {
        SCOPED_TRACE(c.alturaJanela);
        janela->resize(700, c.alturaJanela);
        auto t = programas::dialogoMidiOut(tela, "u3");
        QWidget *cartao = aberto()->cartao();
        auto *rolagem = aberto()->findChild<QScrollArea *>();
        // Counts the rows after each tap. The dialog opens with the single stored message, so the
        // first tap makes two.
        for (int linhas = 2; linhas <= 4; ++linhas) {
            const int antes = cartao->height();
            tocar(QStringLiteral("+ OUTRA MENSAGEM (outro canal)"));
            for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();  // the card settles in a few turns
            const int limite = c.alturaJanela - 2 * 16;
            EXPECT_LE(cartao->height(), limite);
            // The fourth row takes the place of the add button, which goes.
            if (c.cabe && linhas < 4) {
                EXPECT_GT(cartao->height(), antes) << linhas;
            }
            if (!c.cabe && linhas == 4) {
                EXPECT_EQ(cartao->height(), limite);
            }
            // The new row's fields lie inside what the body shows.
            QLineEdit *novo = campos().at((linhas - 1) * 4);
            const QRect visto = rolagem->viewport()->rect();
            // The field's position is converted to viewport coordinates, where a row scrolled out
            // of sight falls outside the viewport's own rectangle.
            const QRect campo(novo->mapTo(rolagem->viewport(), QPoint()), novo->size());
            EXPECT_TRUE(visto.contains(campo)) << linhas;
        }
        // The body must be scrolled in the short window and stay at the top in the tall one.
        EXPECT_EQ(rolagem->verticalScrollBar()->value() > 0, !c.cabe);
        // Cancelling keeps the stored message as it was, so the second window size also starts
        // from one row.
        tocar(QStringLiteral("CANCELAR"));
        terminar(t);
    }
}

TEST_F(DialogoMidiOut, AjudaNaCorDoTextoSecundario) {
    auto t = programas::dialogoMidiOut(tela, "u3");
    auto *ajuda = aberto()->findChild<QLabel *>(QStringLiteral("ajuda"));
    ASSERT_NE(ajuda, nullptr);
    // The colour is checked on the painted pixels, so what counts is the result on screen,
    // whatever sets it.
    const QImage imagem = apoio::imagemDe(*ajuda);
    // The strokes of the letters, at full coverage, are that colour exactly.
    EXPECT_GT(apoio::pixeisDaCor(imagem, imagem.rect(), tema::textoSecundario), 50);
    EXPECT_EQ(apoio::pixeisDaCor(imagem, imagem.rect(), tema::texto), 0);
    tocar(QStringLiteral("CANCELAR"));
    terminar(t);
}

// Four actions do not fit the save dialog's width on one line: they stand in
// lines of two or more, the main action ending the last line at the right,
// every label whole, in every language and for every set of actions.
TEST_F(Dialogos, SalvarSemBotaoSozinhoNaLinha) {
    Preset meu;
    meu.id = "u1";
    meu.nome = "MEU";
    estado.presets.push_back(meu);
    struct Caso {
        const char *nome;
        std::string atual;
        bool editado;
        int botoes;
    };
    // Cancel and save as new are present in every case; undo joins for an existing program with
    // edits, and overwrite for one that is not a factory program. That gives 4, 3, 3 and 2
    // buttons.
    const Caso casos[] = {
        {"meu editado", "u1", true, 4},
        {"meu sem edições", "u1", false, 3},
        {"fábrica editada", "f01", true, 3},
        {"nenhum", "zzz", false, 2},
    };
    for (const char *lingua : {"pt", "en", "es"})
        for (const Caso &c : casos) {
            SCOPED_TRACE(testing::Message() << lingua << " " << c.nome);
            nucleo::Idioma::atual() = lingua;
            estado.presetAtual = c.atual;
            estado.editado = c.editado;
            const auto t = programas::dialogoSalvar(tela);
            QCoreApplication::processEvents();
            const QWidget *cartao = aberto()->cartao();
            // The map is ordered by vertical position, so its last entry is the bottom line.
            // Within a line the buttons keep the order in which the dialog holds them.
            std::map<int, std::vector<controles::BotaoTexto *>> linhas;  // by top
            for (auto *b : aberto()->findChildren<controles::BotaoTexto *>())
                linhas[b->mapTo(cartao, QPoint()).y()].push_back(b);
            int total = 0;
            for (const auto &[y, linha] : linhas) {
                total += int(linha.size());
                // Two per line at the least means that three buttons must share one line, while
                // four may stand as two and two.
                EXPECT_GE(linha.size(), 2u) << linha.front()->rotulo().toStdString();
                for (auto *b : linha) {
                    EXPECT_TRUE(cartao->rect().contains(QRect(b->mapTo(cartao, QPoint()), b->size())));
                    // A label cut short to fit would show a text different from its full one.
                    EXPECT_EQ(apoio::textosVisiveis(*b).join(QLatin1Char(' ')).toStdString(),
                              b->rotulo().toStdString());
                }
            }
            EXPECT_EQ(total, c.botoes);
            controles::BotaoTexto *principal = botao(ui::tq("SALVAR COMO NOVO"));
            ASSERT_NE(principal, nullptr);
            EXPECT_EQ(linhas.rbegin()->second.back(), principal);  // the last line's last
            // The right end of the main button must come within 21 pixels of the card's right
            // edge.
            EXPECT_GE(principal->mapTo(cartao, QPoint()).x() + principal->width(), cartao->width() - 20 - 1);
            if (c.botoes > 2) {
                // `c` refers to an element of the array, so the subtraction gives its index and
                // each picture gets its own name, such as "dialogo_salvar_pt_0".
                const QString nome = QStringLiteral("dialogo_salvar_%1_%2").arg(lingua).arg(&c - casos);
                EXPECT_FALSE(apoio::salvarTela(*janela, nome).isEmpty());
            }
            tocar(ui::tq("CANCELAR"));
            terminar(t);
            novaJanela();
        }
}

TEST_F(Dialogos, SalvarNaGaleria) {
    estado.presetAtual = estado.presets.front().id;
    estado.setlist = {estado.presets.front().id};
    estado.editado = true;
    const auto t = programas::dialogoSalvar(tela);
    EXPECT_FALSE(apoio::salvarTela(*janela, QStringLiteral("dialogo_salvar")).isEmpty());
    // The card stands out of the dimmed screen; its one way forward, saving as
    // new, in the theme's cyan; the name offered, ready to be typed over.
    const QImage imagem = apoio::imagemDe(*janela);
    auto *cabecalho = no<controles::TextoLinha>(QStringLiteral("titulo"));
    // Eight pixels left of the title, at half its height, is on the card but clear of the letters.
    // It is compared with the window's corner at (4, 4), which lies outside the card.
    const QPoint noCartao = cabecalho->mapTo(janela.get(), QPoint(-8, cabecalho->height() / 2));
    EXPECT_GT(qGray(imagem.pixel(noCartao)), qGray(imagem.pixel(4, 4)) + 8);
    // At least some of the main button, over 1 % of its pixels, must be close to cyan, and none of
    // the cancel button, so the two cannot be confused.
    EXPECT_GT(apoio::parteDaCor(*botao(QStringLiteral("SALVAR COMO NOVO")), tema::ciano, 40), 0.01);
    EXPECT_EQ(apoio::parteDaCor(*botao(QStringLiteral("CANCELAR")), tema::ciano, 40), 0);
    auto *nome = no<QLineEdit>(QStringLiteral("nome"));
    EXPECT_EQ(nome->text().toStdString(), estado.presets.front().nome);
    EXPECT_EQ(nome->selectedText(), nome->text());
    EXPECT_TRUE(no<QCheckBox>()->isChecked());
    const QStringList textos = apoio::textosVisiveis(*janela);
    EXPECT_TRUE(textos.contains(QStringLiteral("SALVAR PROGRAMA"))) << textos.join(" | ").toStdString();
    tocar(QStringLiteral("CANCELAR"));
    terminar(t);
}

// A wrapped paragraph paints what Qt's own label paints, though its lines are
// laid out once and kept: after a new text, at a new width and in a new
// colour too, never the lines it kept before.
TEST(Paragrafo, DesenhaComoORotuloDoQtDepoisDeCadaMudanca) {
    const tema::Estilo estilo = tema::mono(10.5, {.cor = tema::textoSecundario});
    const QString primeiro =
        QStringLiteral("Escolha o teclado MIDI e o canal que tocam cada camada; as outras mensagens ficam de fora.");
    // The paragraph is created without a parent, so the test owns it.
    std::unique_ptr<QLabel> paragrafo(controles::paragrafo(primeiro, estilo));
    // The reference label: same text, font, wrapping and colour, and plain text so that nothing is
    // read as markup.
    QLabel qt;
    qt.setTextFormat(Qt::PlainText);
    qt.setText(primeiro);
    qt.setWordWrap(true);
    qt.setFont(estilo.fonte);
    const auto pintar = [](QLabel &l, QRgb cor) {
        QPalette p = l.palette();
        p.setColor(QPalette::WindowText, QColor::fromRgba(cor));
        l.setPalette(p);
    };
    pintar(qt, tema::textoSecundario);
    // Gives both labels the same size, with the height taken from Qt's label, and compares the two
    // pictures pixel by pixel. The grab also makes the paragraph paint, so each later change meets
    // lines already laid out.
    const auto iguais = [&](int largura) {
        for (QLabel *l : {paragrafo.get(), &qt}) l->resize(largura, qt.heightForWidth(largura));
        return paragrafo->grab().toImage() == qt.grab().toImage();
    };
    // Painting once before anything changes makes the paragraph lay out its first text, which the
    // steps below must then replace.
    const QImage antes = paragrafo->grab().toImage();
    EXPECT_TRUE(iguais(220));
    for (QLabel *l : {paragrafo.get(), &qt}) l->setText(QStringLiteral("Choose the MIDI keyboard and channel."));
    EXPECT_TRUE(iguais(220));
    // Only the width changes here and only the colour in the next step, so a failure tells which
    // change left old lines in use.
    EXPECT_TRUE(iguais(150));
    for (QLabel *l : {paragrafo.get(), &qt}) pintar(*l, tema::ambar);
    EXPECT_TRUE(iguais(150));
    EXPECT_FALSE(paragrafo->grab().toImage() == antes);
}

}  // namespace
