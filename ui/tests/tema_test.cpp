#include "ui/tema.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontInfo>
#include <QScrollArea>
#include <QScrollBar>

namespace {

TEST(Tema, TemAsCoresEAFamiliaDoApp) {
    tema::Tema t = tema::temaApp();
    EXPECT_EQ(t.fundo.rgba(), 0xFF121316u);
    EXPECT_EQ(t.primaria.rgba(), 0xFF00E3FDu);
    EXPECT_EQ(t.secundaria.rgba(), 0xFFFFBA38u);
    EXPECT_EQ(t.erro.rgba(), 0xFFFF3B30u);
    EXPECT_EQ(t.superficie.rgba(), 0xFF1B1B1Fu);
    EXPECT_EQ(t.textoPrimaria, QColor(Qt::black));
    EXPECT_EQ(t.textoSuperficie, QColor(Qt::white));
    EXPECT_EQ(t.polegarRolagem.rgba(), 0xFF343538u);
    EXPECT_EQ(t.espessuraRolagem, 5);
    EXPECT_EQ(t.familia, QStringLiteral("Inter"));
    EXPECT_LT(t.paleta().color(QPalette::Window).lightness(), 128);  // dark
}

TEST(Tema, InstaladoDesenhaTodoWidget) {
    tema::instalar(tema::temaApp());
    QScrollArea area;
    area.resize(100, 100);
    auto *conteudo = new QWidget;
    conteudo->setMinimumSize(400, 400);
    area.setWidget(conteudo);
    area.show();
    EXPECT_EQ(area.verticalScrollBar()->sizeHint().width(), 5);
    EXPECT_EQ(area.horizontalScrollBar()->sizeHint().height(), 5);
    EXPECT_EQ(area.palette().color(QPalette::Window).rgba(), 0xFF121316u);
    EXPECT_EQ(QFontInfo(area.font()).family(), QStringLiteral("Inter"));
}

}  // namespace
