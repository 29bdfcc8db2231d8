// Layouts whose height follows their width: the equal-cell grid and the
// wrapping row, inside a scrolling page.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/base/celulas.h"
#include "ui/base/fluxo.h"
#include "ui/controles/botao.h"

namespace {

TEST(Celulas, RegraDaGrade) {
    struct Caso {
        double largura;
        int n;
        double minimo, espaco;
        ui::GradeCelulas esperado;
    };
    const Caso casos[] = {
        {300, 5, 68, 6, {3, 2, 96}},       // 4 would fit: 2 balanced rows of 3 and 2
        {300, 2, 68, 6, {2, 1, 147}},      // fewer children than fit: each wider than the minimum
        {74, 5, 68, 6, {1, 5, 74}},        // exactly one column
        {50, 3, 68, 6, {1, 3, 50}},        // narrower than the minimum: still one column
        {600, 8, 68, 6, {8, 1, 69.75}},    // floor(600 / 74) = 8
        {592, 9, 68, 6, {5, 2, 113.6}},    // 8 fit, 2 rows, 5 columns
        {1000, 10, 100, 10, {5, 2, 192}},  // 9 fit, 2 rows of 5
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.largura << " " << c.n);
        const ui::GradeCelulas g = ui::gradeCelulas(c.largura, c.n, c.minimo, c.espaco);
        EXPECT_EQ(g.colunas, c.esperado.colunas);
        EXPECT_EQ(g.linhas, c.esperado.linhas);
        EXPECT_NEAR(g.largura, c.esperado.largura, 1e-9);
    }
}

TEST(Celulas, CadaFilhoTemALarguraDaCelulaEAsLinhasFicam8Apartadas) {
    QWidget pagina;
    auto *grade = new ui::Celulas(68, 6, &pagina);
    for (int i = 0; i < 5; ++i) {
        auto *b = new controles::Botao(QStringLiteral("CÉLULA %1").arg(i));
        grade->addWidget(b);
    }
    pagina.resize(300, grade->heightForWidth(300));
    pagina.show();
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(grade->itemAt(i)->geometry().width(), 96, 1) << i;
    EXPECT_EQ(grade->itemAt(3)->geometry().x(), 0);
    EXPECT_EQ(grade->itemAt(3)->geometry().y(), 24 + 6 + 2);
    EXPECT_EQ(grade->heightForWidth(300), 24 + 8 + 24);
    EXPECT_EQ(grade->heightForWidth(1000), 24);  // one row of 5
}

TEST(Fluxo, AlturaEmTresLargurasSemLinhaCortada) {
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the page is the area less the 5 px bar
    auto *pagina = new QWidget;
    auto *fluxo = new ui::Fluxo(2, 2, pagina);
    for (int i = 0; i < 12; ++i)
        fluxo->addWidget(new controles::Botao(QStringLiteral("OPÇÃO %1").arg(QChar(u'A' + i))));
    area.setWidget(pagina);
    area.show();
    struct Caso {
        int largura;
        int linhas;
    };
    const int larguraItem = fluxo->itemAt(0)->sizeHint().width();
    for (const Caso c : {Caso{12 * (larguraItem + 2), 1}, Caso{6 * (larguraItem + 2), 2}, Caso{larguraItem + 1, 12}}) {
        SCOPED_TRACE(c.largura);
        area.resize(c.largura + 5, 80);
        area.layout();  // the page follows the viewport's width at once
        QCoreApplication::processEvents();
        EXPECT_EQ(fluxo->heightForWidth(pagina->width()), c.linhas * 24 + (c.linhas - 1) * 2);
        EXPECT_GE(pagina->height(), fluxo->heightForWidth(pagina->width()));
        for (int i = 0; i < fluxo->count(); ++i) {
            const QRect g = fluxo->itemAt(i)->geometry();
            EXPECT_LE(g.bottom(), pagina->height() - 1) << i;  // nothing clipped at the bottom
            EXPECT_LE(g.right(), pagina->width() - 1) << i;
        }
    }
}

// A layout pass asks the same heights many times, so they are kept: until
// an item's size wish changes or an item comes or goes.
TEST(Fluxo, AlturaGuardadaSegueOsItens) {
    QWidget pagina;
    auto *fluxo = new ui::Fluxo(2, 2, &pagina);
    auto *a = new controles::Botao(QStringLiteral("A"));
    auto *b = new controles::Botao(QStringLiteral("B"));
    fluxo->addWidget(a);
    fluxo->addWidget(b);
    pagina.show();
    const int largura = a->sizeHint().width() + 2 + b->sizeHint().width();
    EXPECT_EQ(fluxo->heightForWidth(largura), 24);
    b->definirRotulo(QStringLiteral("UM RÓTULO BEM MAIS LONGO"));
    EXPECT_EQ(fluxo->heightForWidth(largura), 24 + 2 + 24);
    fluxo->addWidget(new controles::Botao(QStringLiteral("UM TERCEIRO TAMBÉM LONGO")));
    QCoreApplication::processEvents();  // a child added to a shown page shows at the next turn
    EXPECT_EQ(fluxo->heightForWidth(largura), 3 * 24 + 2 * 2);
}

}  // namespace
