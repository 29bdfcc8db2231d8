// The programs and setlist page on a state of its own.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "apoio.h"
#include "assentar.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/botao_texto.h"
#include "ui/controles/texto_linha.h"
#include "ui/programas/lista_programas.h"
#include "ui/programas/programas.h"

namespace {

using nucleo::Preset;

// Puts the page in a real window over an in-memory state. A test changes the state or taps a row,
// calls assentar() so the page rebuilds and is laid out, then looks the rows up again and checks
// their data or their painted pixels. Rows and their buttons are drawn by the list and are not
// widgets, which is why the helpers below work with boxes and images.
class PaginaProgramas : public testing::Test {
protected:
    // The order of the members matters: they are destroyed from the last to the first, so the
    // window and its page go before troca, and troca before the state, clock and library it points
    // to.
    apoio::RelogioFalso relogio{0};
    apoio::PreferenciasMemoria prefs;
    nucleo::Estado estado{relogio};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &bib}};
    QWidget janela;
    // Owned by the window once it is in the layout; a test that deletes it must set a new one
    // here, since the helpers go through this pointer.
    programas::Programas *pagina = nullptr;

    PaginaProgramas() {
        // Set before the page is built, because the tests look for buttons and titles by their
        // Portuguese text.
        nucleo::Idioma::atual() = "pt";
        estado.definirPreferencias(&prefs);
        // The ids match the "f:grand" and "f:cordas" that meu() puts in a program, which is how a
        // row's detail comes to show the names given here.
        bib.catalogo = {{{"id", "grand"}, {"name", "Grand Piano"}, {"cat", "Piano"}},
                        {{"id", "cordas"}, {"name", "Cordas"}, {"cat", "Strings"}}};
        auto *l = new QVBoxLayout(&janela);
        // Without margins the page is exactly as wide as the window, which the test of the 900 px
        // limit relies on.
        l->setContentsMargins(0, 0, 0, 0);
        pagina = new programas::Programas;
        l->addWidget(pagina);
        janela.resize(1000, 900);
        janela.show();
        assentar();
    }

    // A user program with these instruments, notes and MIDI OUT messages.
    std::string meu(const std::string &nome, const std::string &notas = {}, int mensagens = 0) {
        Preset p;
        // The id comes from the length of the list, so it is unique only while no program is
        // removed between two calls.
        p.id = "u" + std::to_string(estado.presets.size());
        p.nome = nome;
        p.piano = "f:grand";
        p.sample = "";
        p.camadaA = "f:cordas";
        p.notas = notas;
        for (int i = 0; i < mensagens; ++i) p.midiOut.push_back({{"ch", 1}, {"pc", i}, {"msb", -1}, {"lsb", -1}});
        estado.presets.push_back(p);
        estado._salvarPresets();
        return p.id;
    }
    // Until the page has rebuilt and its layout has given each list the height of its rows.
    void assentar() {
        apoio::assentar();
        EXPECT_TRUE(apoio::rodarAte([&] {
            // A list that is not visible is skipped: a hidden page may get no layout, and the wait
            // would then never be met.
            for (auto *l : apoio::filhosDoTipo<programas::ListaProgramas>(*pagina))
                if (l->isVisible() && l->height() != l->heightForWidth(l->width())) return false;
            return true;
        }));
    }

    // One row of a panel, as painted.
    struct Linha {
        // A handle made of a list and an index, not a copy of the row. After a rebuild the same
        // index may be another row or none, so tests look the row up again after a change.
        programas::ListaProgramas *lista = nullptr;
        std::size_t i = 0;
        // False for the empty handle that linhaDe() returns when it finds nothing; linha() and
        // imagem() must not be called on one.
        explicit operator bool() const { return lista; }
        const programas::LinhaPrograma &linha() const { return lista->linhas().at(i); }
        // What the row draws, in the row's own coordinates.
        QImage imagem() const {
            // The grab starts at the row's own corner, so (0, 0) in the image is the top left of
            // the row and not of the list.
            return lista->grab(lista->caixaDaLinha(i)).toImage().convertToFormat(QImage::Format_ARGB32);
        }
    };

    programas::ListaProgramas *lista(const char *painel) {
        // Searched by object name as a plain widget and then cast, so the result is null both when
        // the name is missing and when the widget is of another type.
        return dynamic_cast<programas::ListaProgramas *>(pagina->findChild<QWidget *>(QString::fromLatin1(painel)));
    }
    // The rows of a panel as shown, top to bottom, each below the one before.
    std::vector<Linha> linhas(const char *painel) {
        std::vector<Linha> r;
        programas::ListaProgramas *l = lista(painel);
        // A missing list looks the same as an empty one here, so a test that needs rows checks
        // their number or the handle.
        if (!l) return r;
        for (std::size_t i = 0; i < l->linhas().size(); ++i) {
            if (i) {
                // Every reading of a panel also checks that its rows do not overlap. QRect's
                // bottom is inclusive: a row from 0 to 49 followed by one starting at 50 passes.
                EXPECT_GT(l->caixaDaLinha(i).top(), l->caixaDaLinha(i - 1).bottom());
            }
            r.push_back({l, i});
        }
        return r;
    }
    // The panel has to be named because a program in the setlist has a row with the same id in
    // both lists.
    Linha linhaDe(const char *painel, const std::string &id) {
        for (const Linha &l : linhas(painel))
            if (l.linha().vista().id == id) return l;
        return {};
    }
    static QStringList rotulos(const Linha &l) {
        QStringList r;
        for (const auto &b : l.linha().botoes()) r << b.rotulo;
        return r;
    }
    // A label that is not there records a failure and gives null. The label must be the one shown
    // at that moment: "+ SETLIST" becomes "NA SETLIST" once the program is in.
    static const programas::LinhaPrograma::BotaoLinha *botao(const Linha &l, const QString &rotulo) {
        for (const auto &b : l.linha().botoes())
            if (b.rotulo == rotulo) return &b;
        ADD_FAILURE() << "no button " << rotulo.toStdString();
        return nullptr;
    }
    // A tap where the row draws the button.
    static void tocarBotao(const Linha &l, const QString &rotulo) {
        const QRect c = l.lista->caixaDoBotao(l.i, rotulo);
        // ASSERT leaves only this helper; the test that called it goes on with the failure
        // recorded.
        ASSERT_FALSE(c.isEmpty()) << "no button " << rotulo.toStdString();
        apoio::tocar(*l.lista, QRectF(c).center());
    }
    // Unlike tocarBotao(), this lets the page rebuild after the tap, so the handle passed in may
    // be out of date on return.
    void tocar(const Linha &l, const QString &rotulo) {
        tocarBotao(l, rotulo);
        assentar();
    }
    // The colour of the current program's light at the end of its line, or none.
    static std::optional<QRgb> luz(const Linha &l) {
        // The touch box is in the list's coordinates and the image in the row's, so it is moved up
        // by the row's top: a box at 124 in a row that starts at 120 ends up at 4.
        const QRect toque = l.lista->caixaDoToque(l.i).translated(0, -l.lista->caixaDaLinha(l.i).top());
        // A 3 by 3 sample just inside the right end, halfway up the line. With the right edge at
        // 700 it covers columns 696 to 698.
        const QRect disco(toque.right() - 4, toque.center().y() - 1, 3, 3);
        const QImage imagem = l.imagem();
        // All nine pixels must be close to the colour, so a stray edge or a piece of text is not
        // taken for the light.
        for (const QRgb cor : {tema::ciano, tema::vermelho})
            if (apoio::pixeisPerto(imagem, disco, cor, 8) == disco.width() * disco.height()) return cor;
        return std::nullopt;
    }
    // Pixels near a colour within the row's line, from start to end (fractions of its width).
    static int naLinha(const Linha &l, QRgb cor, double de = 0, double ate = 1) {
        QRect toque = l.lista->caixaDoToque(l.i).translated(0, -l.lista->caixaDaLinha(l.i).top());
        // Both values are kept before the box changes, since setLeft() also changes the width. For
        // a box at 10 that is 200 wide, 0.25 to 0.5 gives 60 to 110.
        const int inicio = toque.left(), largura = toque.width();
        toque.setLeft(inicio + int(largura * de));
        toque.setRight(inicio + int(largura * ate));
        // Text is drawn with soft edges that blend into the background, hence a wide tolerance
        // and, in the tests, a minimum count instead of an exact one.
        return apoio::pixeisPerto(l.imagem(), toque, cor, 40);
    }
    // Finds only buttons that are widgets of the page, never those drawn in a row. A hidden button
    // is found too, so visibility has to be checked apart.
    controles::Botao *daPagina(const QString &rotulo) {
        for (controles::Botao *b : pagina->findChildren<controles::Botao *>())
            if (b->rotulo() == rotulo) return b;
        return nullptr;
    }
    // Searched from the window and not from the page; empty when no notice exists.
    QString avisoMostrado() {
        auto *l = janela.findChild<QLabel *>(QStringLiteral("aviso"));
        return l ? l->text() : QString();
    }
    ui::Modal *aberto() {
        const auto m = ui::Modal::abertos(&janela);
        return m.empty() ? nullptr : m.back();
    }
    // Factory programs are left out, so the count does not depend on how many of them the state
    // starts with.
    std::size_t doUsuario() const {
        return std::count_if(estado.presets.begin(), estado.presets.end(), [](const Preset &p) { return !p.fabrica; });
    }
};

TEST_F(PaginaProgramas, SetlistVaziaENomesDasLinhas) {
    const std::string u = meu("MEU SOM");
    assentar();
    EXPECT_TRUE(linhas("linhasSetlist").empty());
    EXPECT_EQ(linhas("linhasProgramas").size(), estado.presets.size());
    // With nothing to clear the button still exists but is hidden.
    EXPECT_FALSE(daPagina(QStringLiteral("LIMPAR"))->isVisible());
    bool vazia = false, titulo = false, programas = false;
    // The flags gather over all labels, so one match anywhere is enough and the order of the
    // widgets does not matter.
    for (QLabel *l : pagina->findChildren<QLabel *>()) vazia |= l->text().startsWith(QStringLiteral("Vazia:"));
    for (controles::TextoLinha *t : pagina->findChildren<controles::TextoLinha *>()) {
        titulo |= t->texto() == QStringLiteral("SETLIST DO SHOW (0)");
        programas |= t->texto() == QStringLiteral("PROGRAMAS (%1)").arg(estado.presets.size());
    }
    EXPECT_TRUE(vazia);
    EXPECT_TRUE(titulo);
    EXPECT_TRUE(programas);

    // Without a piano the line begins with the dash; a factory program says so.
    const Linha linha = linhaDe("linhasProgramas", u);
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha.linha().nome(), QStringLiteral("MEU SOM"));
    EXPECT_EQ(linha.linha().detalhe(), QStringLiteral("Grand Piano + — + Cordas"));
    // The name in the text's colour, the detail under it in the captions'.
    EXPECT_GT(naLinha(linha, tema::texto), 20);
    EXPECT_GT(naLinha(linha, tema::textoRotulo), 20);
    const Preset &fabrica = estado.presets.front();
    EXPECT_TRUE(linhaDe("linhasProgramas", fabrica.id).linha().detalhe().endsWith(QStringLiteral("  ·  fábrica")));
    // Names are data: shown as typed, never as markup.
    estado.renomear(u, "<b>x</b>");
    assentar();
    // Renaming puts the text in capitals, the letters between the angle brackets included, and the
    // brackets stay as characters.
    EXPECT_EQ(linhaDe("linhasProgramas", u).linha().nome(), QStringLiteral("<B>X</B>"));
}

TEST_F(PaginaProgramas, BotoesDeCadaLinha) {
    const std::string simples = meu("SIMPLES"), cheio = meu("CHEIO", "Dm", 2);
    const std::string fabrica = estado.presets[1].id;  // the first is the one loaded at start
    assentar();
    struct Caso {
        std::string id;
        QStringList rotulos;
        QStringList ativos;
    };
    // A factory program ends at "+ SETLIST", while a user program can also be overwritten, renamed
    // and deleted. Notes light NOTAS; MIDI OUT messages light their button and add a dot to its
    // label.
    const Caso casos[] = {
        {fabrica, {"CARREGAR", "NOTAS", "MIDI OUT", "+ SETLIST"}, {}},
        {simples, {"CARREGAR", "NOTAS", "MIDI OUT", "+ SETLIST", "SOBRESCREVER", "RENOMEAR", "APAGAR"}, {}},
        {cheio,
         {"CARREGAR", "NOTAS", "MIDI OUT ●", "+ SETLIST", "SOBRESCREVER", "RENOMEAR", "APAGAR"},
         {"NOTAS", "MIDI OUT ●"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        const Linha linha = linhaDe("linhasProgramas", c.id);
        ASSERT_TRUE(linha);
        EXPECT_EQ(rotulos(linha), c.rotulos);
        QStringList ativos;
        for (const auto &b : linha.linha().botoes())
            if (b.ativo) ativos << b.rotulo;
        EXPECT_EQ(ativos, c.ativos);
        // None of the three is the loaded program, so their lines have neither the light nor any
        // cyan.
        EXPECT_FALSE(luz(linha));
        EXPECT_EQ(naLinha(linha, tema::ciano), 0);
    }

    // Tapping the line loads it: current, then edited, then gone.
    // A tap between the buttons, below the line, does nothing.
    Linha atual = linhaDe("linhasProgramas", cheio);
    const QRect notas = atual.lista->caixaDoBotao(atual.i, QStringLiteral("NOTAS"));
    apoio::tocar(*atual.lista, QPointF(notas.left() - 2.5, notas.center().y()));
    assentar();
    EXPECT_NE(estado.presetAtual.valor(), cheio);
    apoio::tocar(*atual.lista, QRectF(atual.lista->caixaDoToque(atual.i)).center());
    assentar();
    EXPECT_EQ(estado.presetAtual.valor(), cheio);
    // Loading rebuilt the page, so the row is looked up again before its new look is checked.
    atual = linhaDe("linhasProgramas", cheio);
    EXPECT_TRUE(botao(atual, QStringLiteral("CARREGAR"))->ativo);
    EXPECT_EQ(luz(atual), tema::ciano);
    // Outlined and named in cyan; nothing red.
    const QImage contorno = atual.imagem();
    // Samples the top row of pixels without 10 px at each end, where the outline may curve. In a
    // row 900 px wide, more than 450 of the 880 sampled must be exactly cyan.
    EXPECT_GT(apoio::pixeisDaCor(contorno, QRect(10, 0, contorno.width() - 20, 1), tema::ciano), contorno.width() / 2);
    EXPECT_GT(naLinha(atual, tema::ciano, 0, 0.5), 20);
    EXPECT_EQ(naLinha(atual, tema::vermelho), 0);
    // Only the flag is raised, without changing a sound, and that alone must turn the light from
    // cyan to red.
    estado.editado = true;
    assentar();
    atual = linhaDe("linhasProgramas", cheio);
    EXPECT_TRUE(atual.linha().vista().editado);
    EXPECT_EQ(luz(atual), tema::vermelho);
    // "EDITADO" in red before the light.
    EXPECT_GT(naLinha(atual, tema::vermelho, 0.7, 0.97), 20);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("programas_editado")).isEmpty());
    tocar(atual, QStringLiteral("APAGAR"));
    EXPECT_EQ(estado.preset(cheio), nullptr);
    EXPECT_FALSE(linhaDe("linhasProgramas", cheio));
    // Once the current program is deleted, no other row may take over its light.
    for (const Linha &l : linhas("linhasProgramas")) EXPECT_FALSE(luz(l));
}

// The language changed while the app runs: the page made anew speaks it, in
// every row's buttons, as the first page of the run spoke the first one.
TEST_F(PaginaProgramas, OsBotoesFalamALinguaDoMomento) {
    const std::string simples = meu("SIMPLES");
    assentar();
    ASSERT_TRUE(linhaDe("linhasProgramas", simples));
    EXPECT_EQ(rotulos(linhaDe("linhasProgramas", simples)).first(), QStringLiteral("CARREGAR"));
    nucleo::Idioma::atual() = "en";
    // The deleted page leaves the window's layout by itself. Pointers and row handles taken from
    // it are dead, so everything below is looked up from the new page.
    delete pagina;
    pagina = new programas::Programas;
    janela.layout()->addWidget(pagina);
    assentar();
    const Linha linha = linhaDe("linhasProgramas", simples);
    ASSERT_TRUE(linha);
    EXPECT_EQ(rotulos(linha), QStringList({"LOAD", "NOTES", "MIDI OUT", "+ SETLIST", "OVERWRITE", "RENAME", "DELETE"}));
    nucleo::Idioma::atual() = "pt";
}

TEST_F(PaginaProgramas, SetlistOrdemSetasELimparGravaUmaVez) {
    const std::string a = meu("A"), b = meu("B"), c = meu("C");
    assentar();
    // Two quick taps before the page rebuilds add the id once.
    const Linha mais = linhaDe("linhasProgramas", a);
    tocarBotao(mais, QStringLiteral("+ SETLIST"));
    // The row has not been rebuilt and still says "+ SETLIST", so this second tap must neither add
    // the id again nor take it out.
    tocarBotao(mais, QStringLiteral("+ SETLIST"));
    assentar();
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{a}));
    // One program: both arrows off.
    const Linha unica = linhaDe("linhasSetlist", a);
    ASSERT_TRUE(unica);
    EXPECT_FALSE(botao(unica, QStringLiteral("▲"))->comAcao);
    EXPECT_FALSE(botao(unica, QStringLiteral("▼"))->comAcao);
    // A tap on an arrow that cannot move does nothing.
    tocar(unica, QStringLiteral("▼"));
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{a}));
    tocar(linhaDe("linhasProgramas", b), QStringLiteral("+ SETLIST"));
    tocar(linhaDe("linhasProgramas", c), QStringLiteral("+ SETLIST"));
    ASSERT_EQ(linhas("linhasSetlist").size(), 3u);

    const auto posicoes = [this] {
        QStringList r;
        for (const Linha &l : linhas("linhasSetlist")) r << l.linha().posicao() + l.linha().nome();
        return r;
    };
    EXPECT_EQ(posicoes(), (QStringList{"01A", "02B", "03C"}));
    // Gives whether the up and the down arrow of row i can act, in that order.
    const auto setas = [this](int i) {
        const Linha l = linhas("linhasSetlist")[std::size_t(i)];
        return std::pair(botao(l, QStringLiteral("▲"))->comAcao, botao(l, QStringLiteral("▼"))->comAcao);
    };
    // The first row cannot go up and the last cannot go down; only the middle one has both arrows.
    EXPECT_EQ(setas(0), std::pair(false, true));
    EXPECT_EQ(setas(1), std::pair(true, true));
    EXPECT_EQ(setas(2), std::pair(true, false));
    // In the setlist a row moves and leaves; it never offers overwrite, rename or delete.
    EXPECT_EQ(rotulos(linhas("linhasSetlist")[0]), (QStringList{"CARREGAR", "NOTAS", "MIDI OUT", "▲", "▼", "TIRAR"}));
    EXPECT_TRUE(botao(linhaDe("linhasProgramas", a), QStringLiteral("NA SETLIST"))->ativo);
    // The position in amber at the start of the line.
    EXPECT_GT(naLinha(linhas("linhasSetlist")[0], tema::ambar, 0, 0.1), 10);
    // From A B C, moving the first down gives B A C, and moving the last up gives B C A. Taking
    // out the middle one leaves B A, and tapping NA SETLIST on B in the other panel leaves A
    // alone.
    tocar(linhas("linhasSetlist")[0], QStringLiteral("▼"));
    EXPECT_EQ(posicoes(), (QStringList{"01B", "02A", "03C"}));
    tocar(linhas("linhasSetlist")[2], QStringLiteral("▲"));
    EXPECT_EQ(posicoes(), (QStringList{"01B", "02C", "03A"}));
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("programas_setlist")).isEmpty());
    tocar(linhas("linhasSetlist")[1], QStringLiteral("TIRAR"));
    EXPECT_EQ(posicoes(), (QStringList{"01B", "02A"}));
    tocar(linhaDe("linhasProgramas", b), QStringLiteral("NA SETLIST"));
    EXPECT_EQ(posicoes(), (QStringList{"01A"}));

    // Both counts are read just before the tap, so the earlier moves do not enter: LIMPAR must add
    // exactly one save and one step of the counter.
    const int gravacoes = prefs.gravacoes["setlist"];
    const auto contador = estado.contadorCfg.valor();
    controles::Botao *limpar = daPagina(QStringLiteral("LIMPAR"));
    ASSERT_TRUE(limpar && limpar->isVisible());
    apoio::tocar(*limpar);
    assentar();
    EXPECT_TRUE(estado.setlist.empty());
    EXPECT_EQ(prefs.gravacoes["setlist"], gravacoes + 1);
    EXPECT_EQ(estado.contadorCfg.valor(), contador + 1);
    EXPECT_TRUE(linhas("linhasSetlist").empty());
    // The same button is still there after the rebuild; only its visibility has changed.
    EXPECT_FALSE(limpar->isVisible());
}

TEST_F(PaginaProgramas, SalvarEstadoAtualDaNomes) {
    meu("UM");
    meu("DOIS");
    meu("TRES");
    struct Caso {
        QString digitado;
        std::string salvo;
    };
    // An empty field gives a numbered name, 4 here because three user programs exist. Spaces alone
    // give "SEM NOME", and other text is trimmed and put in capitals.
    const Caso casos[] = {
        {"", "PROGRAMA 4"}, {"   ", "SEM NOME"}, {"  meu som ", "MEU SOM"}, {"UM", "UM"},  // names may repeat
    };
    controles::Botao *salvar = daPagina(QStringLiteral("SALVAR ESTADO ATUAL"));
    ASSERT_TRUE(salvar);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        pagina->campoNome().setText(c.digitado);
        apoio::tocar(*salvar);
        assentar();
        const Preset &novo = estado.presets.back();
        EXPECT_EQ(novo.nome, c.salvo);
        // The saved program also becomes the current one, and the field is cleared for the next
        // name.
        EXPECT_EQ(estado.presetAtual.valor(), novo.id);
        EXPECT_TRUE(pagina->campoNome().text().isEmpty());
        EXPECT_TRUE(linhaDe("linhasProgramas", novo.id));
        // True only for the first case, whose name is the one written in the expected notice.
        if (&c == casos) {
            EXPECT_EQ(avisoMostrado(), QStringLiteral("Programa \"PROGRAMA 4\" salvo."));
        }
    }
    // Three made at the start plus one for each of the four cases; the repeated "UM" is a new
    // program and replaces none.
    EXPECT_EQ(doUsuario(), 7u);
}

TEST_F(PaginaProgramas, RenomearSobrescreverEAbridorFechado) {
    const std::string u = meu("VELHO");
    assentar();
    struct Caso {
        const char *nome;
        QString digitar;
        const char *como;  // "Enter", "Salvar", "Cancelar", "fora" or "escondida"
        std::string depois;
    };
    // The cases run on the same program, so each starts from the name the one before it left.
    // After "Salvar" sets "OUTRO", a blank name and each way of giving up must leave it so.
    const Caso casos[] = {
        {"Enter", "  novo nome ", "Enter", "NOVO NOME"},
        {"Salvar", "outro", "Salvar", "OUTRO"},
        {"em branco", "   ", "Salvar", "OUTRO"},
        {"Cancelar", "nada", "Cancelar", "OUTRO"},
        {"fora", "nada", "fora", "OUTRO"},
        {"página escondida", "nada", "escondida", "OUTRO"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString antes = QString::fromStdString(estado.preset(u)->nome);
        tocar(linhaDe("linhasProgramas", u), QStringLiteral("RENOMEAR"));
        ui::Modal *m = aberto();
        ASSERT_TRUE(m);
        auto *campo = m->findChild<QLineEdit *>(QStringLiteral("nome"));
        ASSERT_TRUE(campo);
        EXPECT_EQ(campo->text(), antes);
        // The field opens with the current name and already has the focus, so typing can begin
        // without a tap.
        EXPECT_TRUE(campo->hasFocus());
        campo->setText(c.digitar);
        // Held as a string so that the comparisons below are of text and not of pointers.
        const std::string como = c.como;
        if (como == "Enter") {
            QTest::keyClick(campo, Qt::Key_Return);
        } else if (como == "fora") {
            apoio::tocar(*m, QPointF(2, 2));
        } else if (como == "escondida") {
            // The page is hidden before Salvar is tapped: an answer that arrives when its opener
            // is no longer shown must rename nothing.
            pagina->hide();
            for (auto *b : m->findChildren<controles::BotaoTexto *>())
                if (b->rotulo() == QStringLiteral("Salvar")) apoio::tocar(*b);
        } else {
            for (auto *b : m->findChildren<controles::BotaoTexto *>())
                if (b->rotulo() == QString::fromLatin1(c.como)) apoio::tocar(*b);
        }
        // The dialog closes through the event loop, so its absence is waited for before the name
        // is checked.
        ASSERT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
        assentar();
        // Brings the page back after the hidden case and changes nothing in the others.
        pagina->show();
        assentar();
        EXPECT_EQ(estado.preset(u)->nome, c.depois);
    }

    estado.set("piano.level", 3);
    // Overwriting makes the program current and keeps its name; only the state stored in it is
    // replaced.
    tocar(linhaDe("linhasProgramas", u), QStringLiteral("SOBRESCREVER"));
    EXPECT_EQ(estado.presetAtual.valor(), u);
    EXPECT_EQ(estado.preset(u)->nome, "OUTRO");
    EXPECT_EQ(avisoMostrado(), QStringLiteral("\"OUTRO\" atualizado com o estado atual."));
}

TEST_F(PaginaProgramas, UmaReconstrucaoPorVoltaEEscondidaAoMostrar) {
    const int antes = pagina->refeitas();
    // A hundred changes arrive within one turn of the event loop and must cost a single rebuild.
    for (int i = 0; i < 100; ++i) estado.salvarComo("P" + std::to_string(i));
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 1);
    EXPECT_EQ(linhas("linhasProgramas").size(), estado.presets.size());

    // Hidden as the shell's stack hides a page not shown.
    pagina->hide();
    estado.salvarComo("ESCONDIDO");
    // A second kind of change while hidden: together with the save above it must still lead to
    // only one rebuild, on showing.
    estado.presetAtual = estado.presets.front().id;
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 1);
    pagina->show();
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 2);
    EXPECT_TRUE(linhaDe("linhasProgramas", estado.presets.back().id));
}

// Each row's line and buttons are announced as buttons and pressed as a tap presses them.
TEST_F(PaginaProgramas, LinhasAnunciadasComoBotoes) {
    const std::string u = meu("MEU SOM", "Dm");
    estado.naSetlist(u, true);
    assentar();
    const Linha linha = linhaDe("linhasSetlist", u);
    ASSERT_TRUE(linha);
    QAccessibleInterface *lista = QAccessible::queryAccessibleInterface(linha.lista);
    ASSERT_NE(lista, nullptr);
    // Child 0 is the line itself and the buttons follow from 1 in the order drawn, so one setlist
    // row with six buttons has seven children.
    ASSERT_EQ(lista->childCount(), 1 + int(linha.linha().botoes().size()));
    struct Caso {
        int filho;
        QString nome;
        bool marcado, desativado;
    };
    // NOTAS is checked because the program has notes, and the up arrow is disabled because its row
    // is the only one.
    const Caso casos[] = {
        {0, "MEU SOM", false, false}, {1, "CARREGAR", false, false}, {2, "NOTAS", true, false},
        {4, "▲", false, true},        {6, "TIRAR", false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        QAccessibleInterface *f = lista->child(c.filho);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->role(), QAccessible::Button);
        EXPECT_EQ(f->text(QAccessible::Name), c.nome);
        EXPECT_EQ(bool(f->state().checked), c.marcado);
        EXPECT_EQ(bool(f->state().disabled), c.desativado);
        // Looking up the child's index must give back the number it was asked for by, or a screen
        // reader would lose its place.
        EXPECT_EQ(lista->indexOfChild(f), c.filho);
        // Accessible boxes are in screen coordinates, so the list's own boxes are mapped before
        // the centres are compared.
        EXPECT_EQ(f->rect().center(), linha.lista->mapToGlobal(c.filho ? linha.lista->caixaDoBotao(0, c.nome).center()
                                                                       : linha.lista->caixaDoToque(0).center()));
    }
    lista->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    assentar();
    EXPECT_EQ(estado.presetAtual.valor(), u);
    // Child 6 is TIRAR. Pressing it empties the setlist, and the list then reports no children.
    lista->child(6)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    assentar();
    EXPECT_TRUE(estado.setlist.empty());
    EXPECT_EQ(lista->childCount(), 0);
}

// The page reads the programs: a rebuild leaves their list as it was, so the
// index that the program label and stepping use is not built again.
TEST_F(PaginaProgramas, ReconstrucaoNaoMudaOsProgramas) {
    meu("UM");
    assentar();
    const auto versao = estado.presets.versao();
    // Makes the page rebuild without touching the programs, so any new version would come from the
    // rebuild itself.
    estado.contadorCfg.incrementar();
    assentar();
    EXPECT_EQ(estado.presets.versao(), versao);
    // Counting the user's programs for a new name reads them too.
    pagina->campoNome().setText(QString());
    apoio::tocar(*daPagina(QStringLiteral("SALVAR ESTADO ATUAL")));
    // Checked before settling, because the save takes effect within the tap. One user program
    // existed, hence the number 2.
    EXPECT_EQ(estado.presets.back().nome, "PROGRAMA 2");
    // Taken after the save, which does change the list, so only the rebuild that follows is
    // measured.
    const auto depois = estado.presets.versao();
    assentar();
    EXPECT_EQ(estado.presets.versao(), depois);
}

// A name of ten thousand characters, with line breaks, stays one line cut at the row's end.
TEST_F(PaginaProgramas, NomeEnormeNumaLinha) {
    const std::string curto = meu("CURTO");
    std::string nome(10000, 'W');
    // The line break comes early, in the part of the name that fits on screen, where a second line
    // would show.
    nome[20] = '\n';
    const std::string longo = meu(nome);
    assentar();
    const Linha a = linhaDe("linhasProgramas", curto), b = linhaDe("linhasProgramas", longo);
    ASSERT_TRUE(a && b);
    // A wrapped or broken name would make its row taller than the short one's.
    EXPECT_EQ(a.lista->caixaDaLinha(a.i).height(), b.lista->caixaDaLinha(b.i).height());
    EXPECT_FALSE(b.linha().nome().contains(QLatin1Char('\n')));
    // Drawn up to the end of the line, not beyond.
    EXPECT_GT(naLinha(b, tema::texto, 0.9, 1), 5);
    // The short name leaves the right half free of text colour, so the pixels counted at the end
    // of the long row come from its name and not from something every row draws there.
    EXPECT_EQ(naLinha(a, tema::texto, 0.5, 1), 0);
}

TEST_F(PaginaProgramas, LadoALadoDe900) {
    meu("UM");
    // Gives the setlist a row, so both panels have content when their places are compared.
    estado.naSetlist(estado.presets.back().id, true);
    // Both panels are looked up once, before the resizes: the page moves the same two widgets
    // between the layouts.
    auto *programas = pagina->findChild<QWidget *>(QStringLiteral("painelProgramas"));
    auto *setlist = pagina->findChild<QWidget *>(QStringLiteral("painelSetlist"));
    // The last width that stacks the panels and the first that puts them side by side.
    for (const int largura : {899, 900}) {
        SCOPED_TRACE(largura);
        janela.resize(largura, 700);
        assentar();
        const bool lado = largura >= 900;
        EXPECT_EQ(pagina->ladoALado(), lado);
        if (lado) {
            // Side by side the programs are on the left and both tops line up; stacked, the
            // setlist comes first.
            EXPECT_LT(programas->geometry().right(), setlist->geometry().left());
            EXPECT_EQ(programas->geometry().top(), setlist->geometry().top());
        } else {
            EXPECT_LT(setlist->geometry().bottom(), programas->geometry().top());
        }
        EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("programas_%1").arg(largura)).isEmpty());
    }
}

}  // namespace
