/*
 * Checks the lock that covers a widget while a boolean observable is true: a touch then lands on
 * something other than the widget and brings up a notice instead of a click. The first test builds
 * a lock around one button with its own observable. The second goes through the whole shell and
 * the process-wide state, where the tabs still work while the pages are covered.
 */
#include "ui/casca/travavel.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "apoio.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/casca/abas_inferiores.h"
#include "ui/casca/casca.h"
#include "ui/casca/pilha.h"

namespace {

// Notices are found by object name at any depth, so the count relies on their labels being called
// "aviso".
int avisos(const QWidget &janela) { return int(janela.findChildren<QLabel *>(QStringLiteral("aviso")).size()); }

TEST(Travavel, TravadoUmToqueSoDizComoDestravar) {
    nucleo::Idioma::atual() = "pt";
    nucleo::Observavel<bool> travada(false);
    QWidget janela;
    auto *botao = new QPushButton(QStringLiteral("tocar"));
    auto *trava = new casca::Travavel(botao, travada, &janela);
    trava->setGeometry(0, 0, 300, 200);
    janela.resize(400, 300);
    janela.show();
    int toques = 0;
    QObject::connect(botao, &QPushButton::clicked, [&] { ++toques; });

    QTest::mouseClick(botao, Qt::LeftButton);
    EXPECT_EQ(toques, 1);
    EXPECT_EQ(avisos(janela), 0);

    travada = true;
    // childAt gives the topmost visible child at the point, so a result other than the button
    // shows that something covers it. The click must go to that widget, since one sent straight to
    // the button would skip this hit test.
    QWidget *alvo = trava->childAt(botao->geometry().center());
    ASSERT_NE(alvo, nullptr);
    EXPECT_NE(alvo, botao);
    QTest::mouseClick(alvo, Qt::LeftButton, {}, botao->geometry().center());
    EXPECT_EQ(toques, 1);
    ASSERT_EQ(avisos(janela), 1);
    EXPECT_EQ(janela.findChild<QLabel *>(QStringLiteral("aviso"))->text(),
              QStringLiteral("Tela travada. Segure o cadeado (ao lado do PANIC) para destravar."));

    travada = false;
    EXPECT_EQ(trava->childAt(botao->geometry().center()), botao);
    QTest::mouseClick(botao, Qt::LeftButton);
    EXPECT_EQ(toques, 2);
}

TEST(Travavel, ACascaTravaSuasPaginasMasNaoSuasAbas) {
    casca::CascaState estado;
    estado.irPara(1);
    casca::Casca casca(estado);
    casca.resize(400, 700);
    casca.show();
    nucleo::Estado::i().telaTravada = true;
    QWidget *pagina = casca.pilha().currentWidget();
    QPoint centro = pagina->mapTo(&casca, pagina->rect().center());
    EXPECT_NE(casca.childAt(centro), pagina);  // the lock's layer lies over it
    QTest::mouseClick(&casca.abas(), Qt::LeftButton, {}, casca.abas().areaDaAba(4).center());
    EXPECT_EQ(estado.tela(), 4);
    // This state outlives the test, so the lock is released before another test can inherit it.
    nucleo::Estado::i().telaTravada = false;
    // The point reaches the page again (or what the page holds there), once it has come in.
    QWidget *atual = casca.pilha().currentWidget();
    ASSERT_TRUE(apoio::rodarAte([&] { return casca.pilha().paginaNoTopo() == atual; }));
    QWidget *tocado = casca.childAt(centro);
    EXPECT_TRUE(tocado == atual || atual->isAncestorOf(tocado));
    estado.irPara(0);
}

}  // namespace
