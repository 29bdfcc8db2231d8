// A group scaled down, never up, to fit: where it is drawn, where it is hit,
// and that it follows its content's changes.
#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <memory>

#include "relogio_falso.h"
#include "telas.h"
#include "textos_visiveis.h"
#include "toques.h"
#include "ui/base/encolhivel.h"
#include "ui/base/servicos.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"

namespace {

using apoio::imagemDe;

// A block of one colour that counts its paints.
class Bloco final : public QWidget {
public:
    explicit Bloco(QRgb cor) : cor_(cor) { setFixedSize(100, 40); }
    void pintar(QRgb cor) {
        cor_ = cor;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(cor_)); }

private:
    QRgb cor_;
};

// Two 100 × 40 buttons side by side: a 200 × 40 group.
class Encolhivel : public testing::Test {
protected:
    apoio::RelogioFalso relogio{0};
    ui::Troca troca{{.relogio = &relogio}};
    QWidget janela;
    int toquesA = 0, toquesB = 0;
    ui::Encolhivel *grupo = nullptr;

    QWidget *doisBotoes() {
        auto *conteudo = new QWidget;
        auto *linha = new QHBoxLayout(conteudo);
        linha->setContentsMargins(0, 0, 0, 0);
        linha->setSpacing(0);
        for (auto [rotulo, toques] : {std::pair{"A", &toquesA}, std::pair{"B", &toquesB}}) {
            auto *b = new controles::Botao(QString::fromLatin1(rotulo), false, [toques] { ++*toques; });
            b->setFixedSize(100, 40);
            linha->addWidget(b);
        }
        return conteudo;
    }
    void montar(QWidget *conteudo, QSize tamanho, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop) {
        grupo = new ui::Encolhivel(conteudo, alinhamento, &janela);
        grupo->setGeometry(QRect(QPoint(), tamanho));
        janela.resize(tamanho);
        janela.show();
    }
};

TEST_F(Encolhivel, EncolheParaCaberENuncaAumenta) {
    struct Caso {
        QSize espaco;
        Qt::Alignment alinhamento;
        double fator;
        QRectF area;
    };
    const Caso casos[] = {
        {{400, 80}, Qt::AlignLeft | Qt::AlignTop, 1, {0, 0, 200, 40}},  // room to spare: natural size
        {{400, 80}, Qt::AlignRight | Qt::AlignVCenter, 1, {200, 20, 200, 40}},
        {{100, 80}, Qt::AlignLeft | Qt::AlignVCenter, 0.5, {0, 30, 100, 20}},
        {{300, 20}, Qt::AlignRight | Qt::AlignTop, 0.5, {200, 0, 100, 20}},  // the height limits it
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.espaco.width() << "x" << c.espaco.height());
        ui::Encolhivel g(doisBotoes(), c.alinhamento);
        g.resize(c.espaco);
        EXPECT_EQ(g.sizeHint(), QSize(200, 40));
        EXPECT_DOUBLE_EQ(g.fator(), c.fator);
        EXPECT_EQ(g.areaDesenhada(), c.area);
    }
    ui::Encolhivel g(doisBotoes());
    EXPECT_EQ(g.heightForWidth(100), 20);
    EXPECT_EQ(g.heightForWidth(1000), 40);  // never taller than natural
}

TEST_F(Encolhivel, OPonteiroAcertaOQueEstaDesenhadoAli) {
    montar(doisBotoes(), {100, 20});  // half size
    apoio::tocar(*grupo, {75, 10});   // the middle of B as drawn
    EXPECT_EQ(toquesB, 1);
    EXPECT_EQ(toquesA, 0);
    apoio::tocar(*grupo, {25, 10});
    EXPECT_EQ(toquesA, 1);

    // A press keeps its button until release, even when it ends over the other
    // (in the button's own coordinates, so no tap).
    struct Soltura : QObject {
        QPointF onde{-100, -100};
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::MouseButtonRelease) onde = static_cast<QMouseEvent *>(e)->position();
            return false;
        }
    } soltura;
    grupo->conteudo()->findChildren<controles::Botao *>().at(1)->installEventFilter(&soltura);
    apoio::apertar(*grupo, {51, 10});
    apoio::mover(*grupo, {49, 10});
    apoio::soltar(*grupo, {49, 10});
    EXPECT_EQ(soltura.onde, QPointF(-2, 20));
    EXPECT_EQ(toquesB, 1);
    EXPECT_EQ(toquesA, 1);
}

TEST_F(Encolhivel, UmToqueNaTelaTambemAcerta) {
    montar(doisBotoes(), {100, 20}, Qt::AlignRight | Qt::AlignTop);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    const std::unique_ptr<QPointingDevice> tela(QTest::createTouchDevice());
    QTest::touchEvent(&janela, tela.get()).press(0, {75, 10}, &janela);
    QTest::touchEvent(&janela, tela.get()).release(0, {75, 10}, &janela);
    EXPECT_EQ(toquesB, 1);
    EXPECT_EQ(toquesA, 0);
}

TEST_F(Encolhivel, RedesenhaQuandoOConteudoMuda) {
    auto *bloco = new Bloco(0xFF102030);
    montar(bloco, {50, 20}, Qt::AlignLeft | Qt::AlignTop);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QCoreApplication::processEvents();
    EXPECT_EQ(imagemDe(*grupo).pixel(40, 10), 0xFF102030u);
    EXPECT_EQ(imagemDe(*grupo).pixel(25, 15), 0xFF102030u);  // under the block only: 50 × 20

    // A change in the content repaints the group on screen, not only in a grab.
    int pinturas = 0;
    struct Contador : QObject {
        int *n;
        explicit Contador(int *n) : n(n) {}
        bool eventFilter(QObject *, QEvent *e) override { return *n += e->type() == QEvent::Paint, false; }
    } contador(&pinturas);
    grupo->installEventFilter(&contador);
    bloco->pintar(0xFF405060);
    QTRY_VERIFY(pinturas > 0);
    EXPECT_EQ(imagemDe(*grupo).pixel(40, 10), 0xFF405060u);
}

TEST_F(Encolhivel, ConteudoEscondidoComOGrupo) {
    auto *bloco = new Bloco(0xFF102030);
    montar(bloco, {50, 20});
    EXPECT_TRUE(bloco->isVisible());
    grupo->hide();
    EXPECT_FALSE(bloco->isVisible());
    EXPECT_EQ(ui::janelaDe(bloco), &janela);  // notices and dialogs go to the window on screen
}

TEST_F(Encolhivel, Tela) {
    janela.setAutoFillBackground(true);
    QPalette p = janela.palette();
    p.setColor(QPalette::Window, QColor::fromRgba(tema::fundo));
    janela.setPalette(p);
    auto *conteudo = doisBotoes();
    conteudo->layout()->addWidget(new controles::Led(tema::ambar, true, 14));
    montar(conteudo, {150, 40}, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_LT(grupo->fator(), 1);
    EXPECT_FALSE(apoio::salvarTela(janela, QStringLiteral("encolhivel")).isEmpty());
    // All of it in the box, the light at its right end; the labels drawn smaller than their font.
    const QImage tela = imagemDe(janela);
    EXPECT_GT(apoio::pixeisPerto(tela, QRect(130, 0, 20, 40), tema::ambar), 10);
    EXPECT_EQ(apoio::pixeisPerto(tela, QRect(0, 0, 120, 40), tema::ambar), 0);
    QStringList rotulos;
    for (const apoio::TextoDesenhado &t : apoio::textosDesenhados(janela)) {
        rotulos << t.texto;
        EXPECT_LT(t.tamanhoNaTela, t.tamanhoFonte) << t.texto.toStdString();
    }
    EXPECT_EQ(rotulos, (QStringList{"A", "B"}));
}

}  // namespace
