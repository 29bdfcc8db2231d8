#include "ui/aviso.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>

#include "ui/tema.h"

namespace {

// The notices on screen, by text.
QStringList naTela(const QWidget &janela) {
    QStringList textos;
    for (auto *rotulo : janela.findChildren<QLabel *>(QStringLiteral("aviso")))
        if (rotulo->isVisible()) textos << rotulo->text();
    return textos;
}

QRgb fundoDe(const QWidget &janela) {
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    return rotulo->grab().toImage().pixel(rotulo->width() / 2, 3);
}

TEST(Aviso, UmAvisoNovoTiraOQueEstaNaTelaEUmaRajadaEsperaSuaVez) {
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    aviso(&janela, QStringLiteral("um"));
    EXPECT_EQ(naTela(janela), QStringList{"um"});
    EXPECT_EQ(fundoDe(janela), tema::contorno);

    aviso(&janela, QStringLiteral("dois"), true);
    aviso(&janela, QStringLiteral("três"));  // raised while "um" is still leaving
    EXPECT_EQ(naTela(janela), QStringList{"um"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return naTela(janela) == QStringList{"dois"}; }, 1000));
    EXPECT_EQ(fundoDe(janela), 0xFF93000Au);
    QTest::qWait(500);  // "dois" runs its full time, "três" waits
    EXPECT_EQ(naTela(janela), QStringList{"dois"});
}

TEST(Aviso, FlutuaAcimaDaBordaDeBaixoDaJanela) {
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    QWidget *filho = new QWidget(&janela);
    filho->setGeometry(10, 10, 50, 50);
    aviso(filho, QStringLiteral("aqui"));
    auto *rotulo = janela.findChild<QLabel *>(QStringLiteral("aviso"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_LT(rotulo->geometry().bottom(), 400);
    EXPECT_GT(rotulo->geometry().top(), 300);
    EXPECT_LT(rotulo->geometry().left(), 30);
    EXPECT_GT(rotulo->geometry().right(), 570);
}

}  // namespace
