#include "ui/base/ociosas.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

#include "apoio.h"
#include "nucleo/base/observavel.h"
#include "relogio_falso.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/trecho.h"
#include "ui/casca/pilha.h"

namespace {

// Counts the resize events a show would send it.
class Medida final : public QWidget {
public:
    int redimensionamentos = 0;

protected:
    void resizeEvent(QResizeEvent *) override { ++redimensionamentos; }
};

// A window whose stack shows page 0 and holds page 1, with what it is given, hidden.
struct DuasPaginas {
    explicit DuasPaginas(QWidget *conteudo) {
        pilha->setGeometry(0, 0, 400, 300);
        pilha->addWidget(new QWidget);
        auto *v = new QVBoxLayout(escondida);
        v->addWidget(conteudo);
        v->addStretch(1);
        pilha->addWidget(escondida);
        janela.resize(400, 300);
        janela.show();
    }
    bool pronta() const {
        for (const QWidget *w : escondida->findChildren<QWidget *>())
            if (w->testAttribute(Qt::WA_PendingResizeEvent)) return false;
        return !escondida->testAttribute(Qt::WA_PendingResizeEvent);
    }

    QWidget janela;
    casca::PilhaPaginas *pilha = new casca::PilhaPaginas(&janela);
    QWidget *escondida = new QWidget;
};

// A page not shown is laid out at the stack's size in idle turns: its first
// show resizes nothing in it, so it lays out and shapes nothing either.
TEST(Aprontar, APaginaEscondidaFicaProntaEAMostraNaoRedimensionaNada) {
    auto *medida = new Medida;
    DuasPaginas p(medida);
    ASSERT_TRUE(apoio::rodarAte([&] { return p.pronta() && medida->redimensionamentos > 0; }));
    const QRect onde = medida->geometry();
    EXPECT_EQ(onde.width(), 400 - 2 * p.escondida->layout()->contentsMargins().left());
    const int antes = medida->redimensionamentos;

    p.pilha->setCurrentIndex(1);
    ASSERT_TRUE(apoio::rodarAte([&] { return p.pilha->assentada(); }));
    EXPECT_TRUE(medida->isVisible());
    EXPECT_EQ(medida->redimensionamentos, antes);
    EXPECT_EQ(medida->geometry(), onde);
}

// A switch shows the new page out of sight and brings it in once it is whole;
// the old one is hidden after: switches back and forth before that leave only
// the last page shown, and the stack shows its colour.
TEST(Pilha, APaginaQueSaiSeEscondeDepoisEFicaSoAUltima) {
    DuasPaginas p(new QLabel(QStringLiteral("x")));
    QWidget *paginas[] = {p.pilha->widget(0), p.pilha->widget(1)};
    const QColor cores[] = {QColor(200, 0, 0), QColor(0, 200, 0)};
    for (int i : {0, 1}) {
        QPalette paleta = paginas[i]->palette();
        paleta.setColor(QPalette::Window, cores[i]);
        paginas[i]->setPalette(paleta);
    }
    const auto soMostrada = [&](int i) {
        return apoio::rodarAte([&] { return !paginas[i]->isHidden() && paginas[1 - i]->isHidden(); });
    };
    const auto cor = [&] { return p.pilha->grab().toImage().pixelColor(5, 5); };
    ASSERT_TRUE(soMostrada(0));

    p.pilha->setCurrentIndex(1);
    EXPECT_EQ(p.pilha->paginaNoTopo(), paginas[0]);  // drawn until the new one is whole
    ASSERT_TRUE(soMostrada(1));
    EXPECT_EQ(p.pilha->paginaNoTopo(), paginas[1]);
    EXPECT_EQ(cor(), cores[1]);

    for (int i : {0, 1, 0}) p.pilha->setCurrentIndex(i);
    ASSERT_TRUE(soMostrada(0));
    for (int volta = 0; volta < 5; ++volta) QCoreApplication::processEvents();
    EXPECT_FALSE(paginas[0]->isHidden());
    EXPECT_EQ(cor(), cores[0]);
}

// A hidden piece whose holder changed is made anew once the holder has been
// calm for a moment, and laid out ahead: the show finds it made.
TEST(Aprontar, UmTrechoEscondidoSeRefazQuandoAFonteAcalmaENaoNaMostra) {
    apoio::RelogioFalso relogio(0);
    ui::Troca troca{{.relogio = &relogio}};
    nucleo::Contador fonte;
    int montagens = 0;
    auto *trecho = new ui::Trecho(
        [&] {
            ++montagens;
            return new QLabel(QString::number(fonte.valor()));
        },
        {&fonte});
    DuasPaginas p(trecho);
    ASSERT_TRUE(apoio::rodarAte([&] { return p.pronta(); }));
    ASSERT_EQ(montagens, 1);

    fonte.incrementar();
    relogio.avancar(ui::Ligacao::calmaMs - 10);
    fonte.incrementar();  // not calm yet: it waits on
    relogio.avancar(ui::Ligacao::calmaMs - 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(montagens, 1);
    relogio.avancar(10);
    ASSERT_TRUE(apoio::rodarAte([&] { return montagens == 2 && p.pronta(); }));

    p.pilha->setCurrentIndex(1);
    ASSERT_TRUE(apoio::rodarAte([&] { return p.pilha->assentada(); }));
    EXPECT_EQ(montagens, 2);
    auto *rotulo = qobject_cast<QLabel *>(trecho->atual());
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), QStringLiteral("2"));
    EXPECT_TRUE(rotulo->isVisible());
}

// One job per turn of the event loop, in order; a job whose context is gone is dropped.
TEST(QuandoOcioso, UmTrabalhoPorVoltaEmOrdemSemOsDeContextoDesfeito) {
    std::vector<int> feitos;
    QObject vivo;
    auto *desfeito = new QObject;
    ui::quandoOcioso(&vivo, [&] { feitos.push_back(1); });
    ui::quandoOcioso(desfeito, [&] { feitos.push_back(2); });
    ui::quandoOcioso(&vivo, [&] { feitos.push_back(3); });
    delete desfeito;
    QCoreApplication::processEvents();
    EXPECT_EQ(feitos, std::vector<int>{1});
    ASSERT_TRUE(apoio::rodarAte([&] { return feitos.size() == 2; }));
    EXPECT_EQ(feitos, (std::vector<int>{1, 3}));
}

}  // namespace
