// The programs and setlist page on a state of its own.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "apoio.h"
#include "nucleo/biblioteca.h"
#include "nucleo/estado.h"
#include "nucleo/idioma.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "telas.h"
#include "toques.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/texto_linha.h"
#include "ui/dialogo.h"
#include "ui/modal.h"
#include "ui/programas/programas.h"
#include "ui/servicos.h"

namespace {

using nucleo::Preset;

class PaginaProgramas : public testing::Test {
protected:
    apoio::RelogioFalso relogio{0};
    apoio::PreferenciasMemoria prefs;
    nucleo::Estado estado{relogio};
    nucleo::Biblioteca bib;
    ui::Troca troca{{.estado = &estado, .relogio = &relogio, .biblioteca = &bib}};
    QWidget janela;
    Programas *pagina = nullptr;

    PaginaProgramas() {
        nucleo::Idioma::atual() = "pt";
        estado.definirPreferencias(&prefs);
        bib.catalogo = {{{"id", "grand"}, {"name", "Grand Piano"}, {"cat", "Piano"}},
                        {{"id", "cordas"}, {"name", "Cordas"}, {"cat", "Strings"}}};
        auto *l = new QVBoxLayout(&janela);
        l->setContentsMargins(0, 0, 0, 0);
        pagina = new Programas;
        l->addWidget(pagina);
        janela.resize(1000, 900);
        janela.show();
        assentar();
    }

    // A user program with these instruments, notes and MIDI OUT messages.
    std::string meu(const std::string &nome, const std::string &notas = {}, int mensagens = 0) {
        Preset p;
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
    void assentar() { apoio::rodarPor(20); }

    // The rows of a panel as shown, top to bottom; none is left beside its column.
    std::vector<QWidget *> linhas(const char *painel) {
        std::vector<QWidget *> r;
        auto *lista = pagina->findChild<QWidget *>(QString::fromLatin1(painel));
        if (!lista) return r;
        for (int i = 0; i < lista->layout()->count(); ++i)
            if (QWidget *w = lista->layout()->itemAt(i)->widget()) r.push_back(w);
        EXPECT_EQ(lista->findChildren<QWidget *>(QStringLiteral("linha"), Qt::FindDirectChildrenOnly).size(),
                  qsizetype(r.size()));
        return r;
    }
    QWidget *linhaDe(const char *painel, const std::string &id) {
        for (QWidget *w : linhas(painel))
            if (w->property("id").toString().toStdString() == id) return w;
        return nullptr;
    }
    static QStringList rotulos(QWidget *linha) {
        QStringList r;
        for (Botao *b : linha->findChildren<Botao *>()) r << b->rotulo();
        return r;
    }
    static Botao *botao(QWidget *linha, const QString &rotulo) {
        for (Botao *b : linha->findChildren<Botao *>())
            if (b->rotulo() == rotulo) return b;
        ADD_FAILURE() << "no button " << rotulo.toStdString();
        return nullptr;
    }
    void tocar(QWidget *linha, const QString &rotulo) {
        if (Botao *b = botao(linha, rotulo)) apoio::tocar(*b);
        assentar();
    }
    // The light of the current program's row, or null.
    static Led *luz(QWidget *linha) { return dynamic_cast<Led *>(linha->findChild<QWidget *>(QStringLiteral("luz"))); }
    static QString texto(QWidget *w, const char *nome) {
        auto *t = w->findChild<TextoLinha *>(QString::fromLatin1(nome));
        return t ? t->texto() : QString();
    }
    Botao *daPagina(const QString &rotulo) {
        for (Botao *b : pagina->findChildren<Botao *>())
            if (b->rotulo() == rotulo) return b;
        return nullptr;
    }
    QString avisoMostrado() {
        auto *l = janela.findChild<QLabel *>(QStringLiteral("aviso"));
        return l ? l->text() : QString();
    }
    ui::Modal *aberto() {
        const auto m = ui::Modal::abertos(&janela);
        return m.empty() ? nullptr : m.back();
    }
    std::size_t doUsuario() const {
        return std::count_if(estado.presets.begin(), estado.presets.end(), [](const Preset &p) { return !p.fabrica; });
    }
};

TEST_F(PaginaProgramas, SetlistVaziaENomesDasLinhas) {
    const std::string u = meu("MEU SOM");
    assentar();
    EXPECT_TRUE(linhas("linhasSetlist").empty());
    EXPECT_EQ(linhas("linhasProgramas").size(), estado.presets.size());
    EXPECT_FALSE(daPagina(QStringLiteral("LIMPAR"))->isVisible());
    bool vazia = false, titulo = false, programas = false;
    for (QLabel *l : pagina->findChildren<QLabel *>()) vazia |= l->text().startsWith(QStringLiteral("Vazia:"));
    for (TextoLinha *t : pagina->findChildren<TextoLinha *>()) {
        titulo |= t->texto() == QStringLiteral("SETLIST DO SHOW (0)");
        programas |= t->texto() == QStringLiteral("PROGRAMAS (%1)").arg(estado.presets.size());
    }
    EXPECT_TRUE(vazia);
    EXPECT_TRUE(titulo);
    EXPECT_TRUE(programas);

    // Without a piano the line begins with the dash; a factory program says so.
    QWidget *linha = linhaDe("linhasProgramas", u);
    ASSERT_TRUE(linha);
    EXPECT_EQ(texto(linha, "nome"), QStringLiteral("MEU SOM"));
    EXPECT_EQ(texto(linha, "detalhe"), QStringLiteral("Grand Piano + — + Cordas"));
    const Preset &fabrica = estado.presets.front();
    EXPECT_TRUE(texto(linhaDe("linhasProgramas", fabrica.id), "detalhe").endsWith(QStringLiteral("  ·  fábrica")));
    // Names are data: shown as typed, never as markup.
    estado.renomear(u, "<b>x</b>");
    assentar();
    EXPECT_EQ(texto(linhaDe("linhasProgramas", u), "nome"), QStringLiteral("<B>X</B>"));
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
    const Caso casos[] = {
        {fabrica, {"CARREGAR", "NOTAS", "MIDI OUT", "+ SETLIST"}, {}},
        {simples, {"CARREGAR", "NOTAS", "MIDI OUT", "+ SETLIST", "SOBRESCREVER", "RENOMEAR", "APAGAR"}, {}},
        {cheio,
         {"CARREGAR", "NOTAS", "MIDI OUT ●", "+ SETLIST", "SOBRESCREVER", "RENOMEAR", "APAGAR"},
         {"NOTAS", "MIDI OUT ●"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        QWidget *linha = linhaDe("linhasProgramas", c.id);
        ASSERT_TRUE(linha);
        EXPECT_EQ(rotulos(linha), c.rotulos);
        QStringList ativos;
        for (Botao *b : linha->findChildren<Botao *>())
            if (b->ativo()) ativos << b->rotulo();
        EXPECT_EQ(ativos, c.ativos);
        EXPECT_FALSE(luz(linha));
    }

    // Tapping the line loads it: current, then edited, then gone.
    apoio::tocar(*linhaDe("linhasProgramas", cheio)->findChild<QWidget *>(QStringLiteral("toque")));
    assentar();
    EXPECT_EQ(estado.presetAtual.valor(), cheio);
    QWidget *atual = linhaDe("linhasProgramas", cheio);
    EXPECT_TRUE(botao(atual, QStringLiteral("CARREGAR"))->ativo());
    ASSERT_TRUE(luz(atual));
    EXPECT_FALSE(atual->findChild<TextoLinha *>(QStringLiteral("editado")));
    estado.editado = true;
    assentar();
    atual = linhaDe("linhasProgramas", cheio);
    EXPECT_EQ(texto(atual, "editado"), QStringLiteral("EDITADO"));
    EXPECT_TRUE(luz(atual)->ligado());
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("programas_editado")).isEmpty());
    tocar(atual, QStringLiteral("APAGAR"));
    EXPECT_EQ(estado.preset(cheio), nullptr);
    EXPECT_FALSE(linhaDe("linhasProgramas", cheio));
    for (QWidget *l : linhas("linhasProgramas")) EXPECT_FALSE(luz(l));
}

TEST_F(PaginaProgramas, SetlistOrdemSetasELimparGravaUmaVez) {
    const std::string a = meu("A"), b = meu("B"), c = meu("C");
    assentar();
    // Two quick taps before the page rebuilds add the id once.
    Botao *mais = botao(linhaDe("linhasProgramas", a), QStringLiteral("+ SETLIST"));
    apoio::tocar(*mais);
    apoio::tocar(*mais);
    assentar();
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{a}));
    // One program: both arrows off.
    QWidget *unica = linhaDe("linhasSetlist", a);
    ASSERT_TRUE(unica);
    EXPECT_FALSE(botao(unica, QStringLiteral("▲"))->temAcao());
    EXPECT_FALSE(botao(unica, QStringLiteral("▼"))->temAcao());
    tocar(linhaDe("linhasProgramas", b), QStringLiteral("+ SETLIST"));
    tocar(linhaDe("linhasProgramas", c), QStringLiteral("+ SETLIST"));
    ASSERT_EQ(linhas("linhasSetlist").size(), 3u);

    const auto posicoes = [this] {
        QStringList r;
        for (QWidget *l : linhas("linhasSetlist")) r << texto(l, "posicao") + texto(l, "nome");
        return r;
    };
    EXPECT_EQ(posicoes(), (QStringList{"01A", "02B", "03C"}));
    const auto setas = [this](int i) {
        QWidget *l = linhas("linhasSetlist")[std::size_t(i)];
        return std::pair(botao(l, QStringLiteral("▲"))->temAcao(), botao(l, QStringLiteral("▼"))->temAcao());
    };
    EXPECT_EQ(setas(0), std::pair(false, true));
    EXPECT_EQ(setas(1), std::pair(true, true));
    EXPECT_EQ(setas(2), std::pair(true, false));
    // In the setlist a row moves and leaves; it never offers overwrite, rename or delete.
    EXPECT_EQ(rotulos(linhas("linhasSetlist")[0]), (QStringList{"CARREGAR", "NOTAS", "MIDI OUT", "▲", "▼", "TIRAR"}));
    EXPECT_TRUE(botao(linhaDe("linhasProgramas", a), QStringLiteral("NA SETLIST"))->ativo());
    tocar(linhas("linhasSetlist")[0], QStringLiteral("▼"));
    EXPECT_EQ(posicoes(), (QStringList{"01B", "02A", "03C"}));
    tocar(linhas("linhasSetlist")[2], QStringLiteral("▲"));
    EXPECT_EQ(posicoes(), (QStringList{"01B", "02C", "03A"}));
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("programas_setlist")).isEmpty());
    tocar(linhas("linhasSetlist")[1], QStringLiteral("TIRAR"));
    EXPECT_EQ(posicoes(), (QStringList{"01B", "02A"}));
    tocar(linhaDe("linhasProgramas", b), QStringLiteral("NA SETLIST"));
    EXPECT_EQ(posicoes(), (QStringList{"01A"}));

    const int gravacoes = prefs.gravacoes["setlist"];
    const auto contador = estado.contadorCfg.valor();
    Botao *limpar = daPagina(QStringLiteral("LIMPAR"));
    ASSERT_TRUE(limpar && limpar->isVisible());
    apoio::tocar(*limpar);
    assentar();
    EXPECT_TRUE(estado.setlist.empty());
    EXPECT_EQ(prefs.gravacoes["setlist"], gravacoes + 1);
    EXPECT_EQ(estado.contadorCfg.valor(), contador + 1);
    EXPECT_TRUE(linhas("linhasSetlist").empty());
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
    const Caso casos[] = {
        {"", "PROGRAMA 4"}, {"   ", "SEM NOME"}, {"  meu som ", "MEU SOM"}, {"UM", "UM"},  // names may repeat
    };
    Botao *salvar = daPagina(QStringLiteral("SALVAR ESTADO ATUAL"));
    ASSERT_TRUE(salvar);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        pagina->campoNome().setText(c.digitado);
        apoio::tocar(*salvar);
        assentar();
        const Preset &novo = estado.presets.back();
        EXPECT_EQ(novo.nome, c.salvo);
        EXPECT_EQ(estado.presetAtual.valor(), novo.id);
        EXPECT_TRUE(pagina->campoNome().text().isEmpty());
        EXPECT_TRUE(linhaDe("linhasProgramas", novo.id));
        if (&c == casos) {
            EXPECT_EQ(avisoMostrado(), QStringLiteral("Programa \"PROGRAMA 4\" salvo."));
        }
    }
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
        EXPECT_TRUE(campo->hasFocus());
        campo->setText(c.digitar);
        const std::string como = c.como;
        if (como == "Enter") {
            QTest::keyClick(campo, Qt::Key_Return);
        } else if (como == "fora") {
            apoio::tocar(*m, QPointF(2, 2));
        } else if (como == "escondida") {
            pagina->hide();
            for (auto *b : m->findChildren<ui::BotaoTexto *>())
                if (b->rotulo() == QStringLiteral("Salvar")) apoio::tocar(*b);
        } else {
            for (auto *b : m->findChildren<ui::BotaoTexto *>())
                if (b->rotulo() == QString::fromLatin1(c.como)) apoio::tocar(*b);
        }
        ASSERT_TRUE(apoio::rodarAte([&] { return !aberto(); }));
        assentar();
        pagina->show();
        assentar();
        EXPECT_EQ(estado.preset(u)->nome, c.depois);
    }

    estado.set("piano.level", 3);
    tocar(linhaDe("linhasProgramas", u), QStringLiteral("SOBRESCREVER"));
    EXPECT_EQ(estado.presetAtual.valor(), u);
    EXPECT_EQ(estado.preset(u)->nome, "OUTRO");
    EXPECT_EQ(avisoMostrado(), QStringLiteral("\"OUTRO\" atualizado com o estado atual."));
}

TEST_F(PaginaProgramas, UmaReconstrucaoPorVoltaEEscondidaAoMostrar) {
    const int antes = pagina->refeitas();
    for (int i = 0; i < 100; ++i) estado.salvarComo("P" + std::to_string(i));
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 1);
    EXPECT_EQ(linhas("linhasProgramas").size(), estado.presets.size());

    // Hidden as the shell's stack hides a page not shown.
    pagina->hide();
    estado.salvarComo("ESCONDIDO");
    estado.presetAtual = estado.presets.front().id;
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 1);
    pagina->show();
    assentar();
    EXPECT_EQ(pagina->refeitas(), antes + 2);
    EXPECT_TRUE(linhaDe("linhasProgramas", estado.presets.back().id));
}

TEST_F(PaginaProgramas, LadoALadoDe900) {
    meu("UM");
    estado.naSetlist(estado.presets.back().id, true);
    auto *programas = pagina->findChild<QWidget *>(QStringLiteral("painelProgramas"));
    auto *setlist = pagina->findChild<QWidget *>(QStringLiteral("painelSetlist"));
    for (const int largura : {899, 900}) {
        SCOPED_TRACE(largura);
        janela.resize(largura, 700);
        assentar();
        const bool lado = largura >= 900;
        EXPECT_EQ(pagina->ladoALado(), lado);
        if (lado) {
            EXPECT_LT(programas->geometry().right(), setlist->geometry().left());
            EXPECT_EQ(programas->geometry().top(), setlist->geometry().top());
        } else {
            EXPECT_LT(setlist->geometry().bottom(), programas->geometry().top());
        }
        EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("programas_%1").arg(largura)).isEmpty());
    }
}

}  // namespace
