// The screenshot tour on the fake clock, in the app's root inside a main
// window, writing into a folder of its own.
#include "ui/retrato/retrato.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "apoio.h"
#include "assentar.h"
#include "relogio_falso.h"
#include "ui/base/modal.h"
#include "ui/base/servicos.h"
#include "ui/casca/pilha.h"
#include "ui/orvalis_app.h"

namespace {

// Runs the app's root in a real window while the tour's pauses follow the fake clock. Two settings
// are global to the process, the current folder and the handler for errors of tasks nobody awaits;
// SetUp takes both and TearDown gives them back.
class RetratoNaJanela : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        antes = QDir::currentPath();
        // The pictures are written under relative names, so the current folder decides where they
        // land.
        QDir::setCurrent(pasta.path());
        nucleo::definirErroSemEspera([this](std::exception_ptr e) { erros.push_back(apoio::textoDe(e)); });
        // The window owns the root from here on; raiz is only a way to reach it. The last callback
        // counts first frames.
        janela.setCentralWidget(raiz = new ui::OrvalisApp(
                                    nullptr, [] {}, [this](ui::OrvalisApp &) { ++primeirosQuadros; }));
        janela.resize(1000, 700);
        janela.show();
        // The first frame depends on the event loop and not on the fake clock, so it has to be
        // waited for.
        apoio::rodarAte([this] { return primeirosQuadros > 0; });
    }
    // The handler holds a pointer to this fixture and must go before the fixture does. The folder
    // is left before QTemporaryDir removes it.
    void TearDown() override {
        nucleo::definirErroSemEspera(nullptr);
        QDir::setCurrent(antes);
    }

    // Starts the tour and returns at once; the exit code reaches codigos when the tour ends.
    void roteiro() {
        retrato::Retrato::roteiro(&raiz->estadoCasca(), [this](int codigo) { codigos.push_back(codigo); });
    }
    bool existe(int pagina) const { return QFile::exists(QString(retrato::Retrato::nomes[pagina]) + ".png"); }
    int pagina() const { return raiz->casca().pilha().currentIndex(); }

    apoio::RelogioFalso relogio{0};
    ui::Troca troca{{.relogio = &relogio}};
    QTemporaryDir pasta;
    QString antes;
    QMainWindow janela;
    ui::OrvalisApp *raiz = nullptr;
    int primeirosQuadros = 0;
    std::vector<int> codigos;
    std::vector<std::string> erros;
};

TEST_F(RetratoNaJanela, ARaizMarcaAJanelaEComecaUmaVezDepoisDoPrimeiroQuadro) {
    EXPECT_EQ(retrato::Retrato::chave(), &janela);
    EXPECT_EQ(primeirosQuadros, 1);
    // A second paint must not count as another first frame.
    janela.repaint();
    apoio::assentar();
    EXPECT_EQ(primeirosQuadros, 1);
}

// Slots that are not loading: the first picture 1.2 s in, then one page every 0.7 s, page 0 again and the end.
TEST_F(RetratoNaJanela, VisitaAsCincoPaginasETermina) {
    // Starts away from page 0, so the move to it at 500 ms can be seen. The first picture follows
    // 700 ms later, at 1200 ms.
    raiz->estadoCasca().irPara(3);
    roteiro();
    relogio.avancar(499);
    EXPECT_EQ(pagina(), 3);
    relogio.avancar(1);
    EXPECT_EQ(pagina(), 0);
    relogio.avancar(699);
    EXPECT_FALSE(existe(0));
    relogio.avancar(1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Picture i is on disk and the tour has moved on to the next page; after the last one, (4
        // + 1) % 5 leads back to page 0. Waiting for both before moving the clock keeps the next
        // 700 ms counted from the right moment.
        ASSERT_TRUE(apoio::rodarAte([&] { return existe(i) && pagina() == (i + 1) % 5; }));
        if (i < 4) {
            relogio.avancar(699);
            EXPECT_FALSE(existe(i + 1));
            relogio.avancar(1);
        }
    }
    // The tour ends 200 ms after the last picture, at 1200 + 4 * 700 + 200 = 4200 ms on the fake
    // clock.
    relogio.avancar(199);
    EXPECT_TRUE(codigos.empty());
    relogio.avancar(1);
    EXPECT_EQ(codigos, std::vector<int>{0});
    const QImage primeira(QString(retrato::Retrato::nomes[0]) + ".png");
    EXPECT_EQ(primeira.size(), QSize(1000, 700));
    // Two equal pictures would mean that the page had not changed before the second was taken.
    EXPECT_NE(primeira, QImage(QString(retrato::Retrato::nomes[1]) + ".png"));
    EXPECT_TRUE(erros.empty());
}

// The window's picture holds what is open over the root.
TEST_F(RetratoNaJanela, OQuadroIncluiODialogoAberto) {
    apoio::esperar(retrato::Retrato::tirar("sem"));
    auto *modal = ui::Modal::abrir(raiz, new QLabel("aberto"));
    apoio::esperar(retrato::Retrato::tirar("com"));
    modal->fechar(0);
    const QImage sem("sem.png"), com("com.png");
    ASSERT_EQ(sem.size(), com.size());
    // The scrim darkens the corner.
    EXPECT_LT(qGray(com.pixel(2, 2)), qGray(sem.pixel(2, 2)));
}

// A failed picture ends the tour with code 1 and exactly one logged error. The first page is still
// saved in both cases, as both are set to fail at page 0 or its successor only through what
// preparar does.
TEST_F(RetratoNaJanela, UmaFalhaVaiAoRegistroETerminaComUm) {
    struct Caso {
        const char *nome;
        std::function<void()> preparar;
        std::string erro;
    };
    // The cases share one folder, so the directory made by the first is still there in the second.
    // The second error names the missing window all the same.
    const Caso casos[] = {
        {"the name is taken by a folder", [] { QDir().mkdir("1_palco.png"); }, "retrato: não foi possível gravar"},
        {"nothing marked", [] { retrato::Retrato::chave() = nullptr; }, "retrato: nenhuma janela marcada para 1_palco"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        codigos.clear();
        erros.clear();
        caso.preparar();
        roteiro();
        relogio.avancar(1200);
        ASSERT_TRUE(apoio::rodarAte([&] { return !codigos.empty(); }));
        EXPECT_EQ(codigos, std::vector<int>{1});
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_NE(erros[0].find(caso.erro), std::string::npos) << erros[0];
        // Longer than a whole tour, so a tour that went on after the failure would show up as a
        // second code.
        relogio.avancar(5000);
        EXPECT_EQ(codigos.size(), 1u);
        EXPECT_FALSE(existe(1));
    }
    // The key is shared beyond this test and the second case left it null.
    retrato::Retrato::chave() = &janela;
}

}  // namespace
