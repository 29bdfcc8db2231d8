#include "ui/casca.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

TEST(ClasseLargura, SwitchesAtTheWidthsOfTheLayout) {
    struct Caso {
        int largura;
        ClasseLargura classe;
    };
    const Caso casos[] = {
        {360, {.larga = false, .estreita = true, .rodapeCompacto = true}},
        {599, {.larga = false, .estreita = true, .rodapeCompacto = true}},
        {600, {.larga = false, .estreita = false, .rodapeCompacto = true}},
        {759, {.larga = false, .estreita = false, .rodapeCompacto = true}},
        {760, {.larga = false, .estreita = false, .rodapeCompacto = false}},
        {1099, {.larga = false, .estreita = false, .rodapeCompacto = false}},
        {1100, {.larga = true, .estreita = false, .rodapeCompacto = false}},
        {1920, {.larga = true, .estreita = false, .rodapeCompacto = false}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.largura);
        EXPECT_EQ(classeLargura(c.largura), c.classe);
    }
}

TEST(CascaState, AnnouncesOnlyARealChangeOfPageAndShowsEveryTime) {
    CascaState estado;
    estado.irPara(0);
    QSignalSpy novas(&estado, &CascaState::novaTela);
    QSignalSpy mostradas(&estado, &CascaState::mostrar);

    estado.irPara(3);
    estado.irPara(3);  // the page already shown: nothing to log
    estado.irPara(5);  // no such page
    estado.irPara(-1);
    estado.irPara(1);

    ASSERT_EQ(novas.count(), 2);
    EXPECT_EQ(novas[0][0].toInt(), 3);
    EXPECT_EQ(novas[1][0].toInt(), 1);
    EXPECT_EQ(mostradas.count(), 3);
    EXPECT_EQ(estado.tela(), 1);
}

TEST(CascaState, ANewStateOpensOnTheLastPageOfTheRun) {
    CascaState primeiro;
    primeiro.irPara(4);
    CascaState segundo;
    EXPECT_EQ(segundo.tela(), 4);
    segundo.irPara(0);
}

TEST(Casca, HoldsTheFivePagesAndShowsTheCurrentOne) {
    CascaState estado;
    estado.irPara(2);
    Casca casca(estado);
    QStackedWidget& pilha = casca.pilha();
    ASSERT_EQ(pilha.count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pilha.widget(i)->objectName(), QString::fromLatin1(paginas[i].nome));
    EXPECT_EQ(pilha.currentIndex(), 2);
    QWidget* biblioteca = pilha.widget(2);
    estado.irPara(4);
    EXPECT_EQ(pilha.currentIndex(), 4);
    EXPECT_EQ(pilha.widget(2), biblioteca);  // hidden pages live on
    estado.irPara(0);
}

TEST(Casca, ResizingAcrossTheClassesKeepsThePage) {
    CascaState estado;
    estado.irPara(3);
    Casca casca(estado);
    casca.show();
    for (int largura : {1400, 1100, 1099, 760, 759, 600, 599, 400}) {
        casca.resize(largura, 700);
        EXPECT_EQ(casca.classe(), classeLargura(largura));
        EXPECT_EQ(casca.pilha().currentIndex(), 3);
    }
    estado.irPara(0);
}

}  // namespace
