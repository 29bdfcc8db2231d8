#include "ui/casca/fatias.h"

#include <gtest/gtest.h>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// A page of a grid of labels, each of them one piece, in a window of its own
// (not shown: what is tested here is what each widget is told, not drawn).
struct Grade {
    Grade() {
        auto *g = new QGridLayout(pagina);
        for (int i = 0; i < n; ++i) {
            auto *r = new QLabel(QString::number(i));
            g->addWidget(r, i / 20, i % 20);
            rotulos.push_back(r);
        }
        janela.resize(800, 600);
        pagina->setGeometry(janela.rect());
        janela.show();
        pagina->hide();
        pagina->layout()->activate();
        for (QLabel *r : rotulos) lugares.push_back(r->geometry());
        medida = pagina->layout()->sizeHint();
    }
    int visiveis() const {
        return int(std::count_if(rotulos.begin(), rotulos.end(), [](QLabel *r) { return r->isVisible(); }));
    }
    bool noLugar() const {
        for (std::size_t i = 0; i < rotulos.size(); ++i)
            if (rotulos[i]->geometry() != lugares[i]) return false;
        return true;
    }

    static constexpr int n = 200;
    QWidget janela;
    QWidget *pagina = new QWidget(&janela);
    std::vector<QLabel *> rotulos;
    std::vector<QRect> lugares;
    QSize medida;  // what the page asks for, whole
};

const QDeadlineTimer jaPassou(0);

// The frame shows first and the pieces later, each in the room it keeps
// meanwhile: nothing moves as they come, and hiding goes the same way back.
TEST(Fatias, AsPecasVemDepoisDaMolduraSemNadaSeMover) {
    Grade g;
    casca::Fatias &f = casca::Fatias::de(g.pagina);
    EXPECT_FALSE(f.mostrar(jaPassou));
    EXPECT_TRUE(g.pagina->isVisible());
    EXPECT_FALSE(f.mostrada());
    EXPECT_EQ(g.visiveis(), 1);                           // one piece a call at least, however late
    g.pagina->layout()->invalidate();                     // as any change in the page does
    EXPECT_EQ(g.pagina->layout()->sizeHint(), g.medida);  // the pieces' room is kept

    EXPECT_TRUE(f.mostrar(QDeadlineTimer::Forever));
    EXPECT_TRUE(f.mostrada());
    EXPECT_EQ(g.visiveis(), Grade::n);
    g.pagina->layout()->activate();
    EXPECT_TRUE(g.noLugar());
    // Shown whole, each gives up its room when hidden again, as before.
    for (QLabel *r : g.rotulos) EXPECT_FALSE(r->sizePolicy().retainSizeWhenHidden());

    EXPECT_FALSE(f.esconder(jaPassou));
    EXPECT_TRUE(g.pagina->isVisible());
    EXPECT_EQ(g.visiveis(), Grade::n - 1);
    EXPECT_TRUE(f.esconder(QDeadlineTimer::Forever));
    EXPECT_TRUE(g.pagina->isHidden());

    // Late every time, it still gets there, a piece a call.
    int chamadas = 1;
    while (!f.mostrar(jaPassou) && chamadas <= Grade::n) ++chamadas;
    EXPECT_EQ(chamadas, Grade::n);
    EXPECT_EQ(g.visiveis(), Grade::n);
    chamadas = 1;
    while (!f.esconder(jaPassou) && chamadas <= Grade::n + 1) ++chamadas;
    EXPECT_EQ(chamadas, Grade::n + 1);  // the frame last, in a call of its own
    EXPECT_TRUE(g.pagina->isHidden());
}

// What the page holds made anew while it was away comes in pieces too.
TEST(Fatias, OQueAPaginaFezDeNovoTambemVemEmPecas) {
    Grade g;
    casca::Fatias &f = casca::Fatias::de(g.pagina);
    f.mostrar(QDeadlineTimer::Forever);
    f.esconder(QDeadlineTimer::Forever);
    auto *nova = new QWidget(g.pagina);
    auto *v = new QVBoxLayout(nova);
    for (int i = 0; i < 3 * casca::Fatias::limite; ++i) v->addWidget(new QLabel(QStringLiteral("n")));
    static_cast<QGridLayout *>(g.pagina->layout())->addWidget(nova, Grade::n / 20, 0, 1, 20);
    f.mostrar(jaPassou);
    EXPECT_TRUE(g.pagina->isVisible());
    EXPECT_TRUE(std::none_of(nova->children().begin(), nova->children().end(),
                             [](QObject *o) { return o->isWidgetType() && static_cast<QWidget *>(o)->isVisible(); }));
    EXPECT_TRUE(f.mostrar(QDeadlineTimer::Forever));
    EXPECT_EQ(nova->findChildren<QLabel *>().size(), 3 * casca::Fatias::limite);
    for (QLabel *r : nova->findChildren<QLabel *>()) EXPECT_TRUE(r->isVisible());
}

// What the app itself shows or hides while its page comes or goes stays as
// the app left it, and a piece the app hid gives up its room.
TEST(Fatias, OQueOAppMostraOuEscondeFicaComoOAppDeixou) {
    Grade g;
    casca::Fatias &f = casca::Fatias::de(g.pagina);
    QLabel *escondido = g.rotulos[3];
    QLabel *mostrado = g.rotulos[7];
    f.mostrar(jaPassou);
    escondido->hide();
    mostrado->show();
    EXPECT_TRUE(mostrado->isVisible());
    EXPECT_FALSE(escondido->sizePolicy().retainSizeWhenHidden());
    f.mostrar(QDeadlineTimer::Forever);
    EXPECT_TRUE(escondido->isHidden());
    EXPECT_EQ(g.visiveis(), Grade::n - 1);

    // Hidden by the app while its page is hidden: the next show leaves it so.
    escondido->show();
    f.esconder(QDeadlineTimer::Forever);
    escondido->setVisible(false);
    f.mostrar(QDeadlineTimer::Forever);
    EXPECT_TRUE(escondido->isHidden());
    EXPECT_FALSE(escondido->sizePolicy().retainSizeWhenHidden());
    EXPECT_EQ(g.visiveis(), Grade::n - 1);
}

}  // namespace
