/*
 * Raises notices over a small window and reads back what the user would see and what still waits.
 * A notice on screen is a visible QLabel named "aviso", while the queue is read through
 * avisosNaFila and avisosEsperando. How long a notice stays is driven by the fake clock in the
 * first test, but the change from one notice to the next is awaited in real time with qWaitFor.
 */
#include "ui/controles/aviso.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>

#include "relogio_falso.h"
#include "ui/base/servicos.h"
#include "ui/tema/tema.h"

namespace {

// The notices on screen, by text.
QStringList naTela(const QWidget &janela) {
    // Hidden labels are skipped, so a notice that exists but is not shown does not count.
    QStringList textos;
    for (auto *rotulo : janela.findChildren<QLabel *>(QStringLiteral("aviso")))
        if (rotulo->isVisible()) textos << rotulo->text();
    return textos;
}

QRgb fundoDe(const QWidget &janela) {
    // A notice must already exist in the window, since the label is used at once. The pixel comes
    // from the middle column, 3 px below the top edge.
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    return rotulo->grab().toImage().pixel(rotulo->width() / 2, 3);
}

TEST(Aviso, UmAvisoNovoTiraOQueEstaNaTelaEUmaRajadaEsperaSuaVez) {
    apoio::RelogioFalso relogio(0);
    ui::Troca troca({.relogio = &relogio});
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    controles::aviso(&janela, QStringLiteral("um"));
    EXPECT_EQ(naTela(janela), QStringList{"um"});
    EXPECT_EQ(fundoDe(janela), tema::contorno);

    controles::aviso(&janela, QStringLiteral("dois"), true);
    controles::aviso(&janela, QStringLiteral("três"));  // raised while "um" is still leaving
    EXPECT_EQ(naTela(janela), QStringList{"um"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return naTela(janela) == QStringList{"dois"}; }, 1000));
    EXPECT_EQ(fundoDe(janela), 0xFF93000Au);
    // "dois" runs its full time, an error's 6 s, while "três" waits.
    relogio.avancar(5999);
    EXPECT_EQ(naTela(janela), QStringList{"dois"});
    EXPECT_EQ(controles::avisosNaFila(&janela),
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("três"), false}}));
    // 5999 + 1 completes the 6000 ms. The swap itself still needs real time, hence the wait.
    relogio.avancar(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return naTela(janela) == QStringList{"três"}; }, 1000));
}

TEST(Aviso, UmNomeComMarcacaoApareceComoFoiEscrito) {
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    controles::aviso(&janela, QStringLiteral("\"<b>A</b> {1}\" salvo."));
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
    EXPECT_EQ(rotulo->text(), QStringLiteral("\"<b>A</b> {1}\" salvo."));
}

TEST(Aviso, VinteToquesNaoEnfileiramOMesmoAvisoVinteVezes) {
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    // The first call shows, the second waits although it equals the one on screen, and the other
    // eighteen are dropped because each equals the last one waiting.
    for (int i = 0; i < 20; ++i) controles::aviso(&janela, QStringLiteral("Tela travada."));
    EXPECT_EQ(naTela(janela), QStringList{"Tela travada."});
    EXPECT_EQ(controles::avisosEsperando(&janela), 1);  // the first leaves, one more follows it
    controles::aviso(&janela, QStringLiteral("outro"));
    controles::aviso(&janela, QStringLiteral("Tela travada."));  // equal to one waiting, but not to the last
    controles::aviso(&janela, QStringLiteral("Tela travada."));
    // Waiting now are "Tela travada.", "outro", "Tela travada.": the call just above matched the
    // last and was dropped.
    EXPECT_EQ(controles::avisosEsperando(&janela), 3);
    controles::aviso(&janela, QStringLiteral("Tela travada."), true);  // the error form is another notice
    EXPECT_EQ(controles::avisosEsperando(&janela), 4);
}

TEST(Aviso, FlutuaAcimaDaBordaDeBaixoDaJanela) {
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    QWidget *filho = new QWidget(&janela);
    filho->setGeometry(10, 10, 50, 50);
    // Raised from a 50 by 50 child, the notice is still laid out against the 600 by 400 window.
    controles::aviso(filho, QStringLiteral("aqui"));
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_LT(rotulo->geometry().bottom(), 400);
    EXPECT_GT(rotulo->geometry().top(), 300);
    EXPECT_LT(rotulo->geometry().left(), 30);
    EXPECT_GT(rotulo->geometry().right(), 570);
}

}  // namespace
