/*
 * Checks the two screen helpers on small widgets built in place: that a saved picture reads back
 * with the widget's size and colour, and that the gathered texts are those actually painted, in
 * painting order.
 */
#include "telas.h"
#include "textos_visiveis.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

TEST(SalvarTela, GravaOWidgetComoPngEmTelasDaPastaDoBuild) {
    QWidget w;
    QPalette vermelho;
    vermelho.setColor(QPalette::Window, Qt::red);
    w.setPalette(vermelho);
    w.setAutoFillBackground(true);
    w.resize(64, 32);

    const QString caminho = apoio::salvarTela(w, "apoio_salvar_tela");
    ASSERT_FALSE(caminho.isEmpty());
    EXPECT_EQ(QFileInfo(caminho).dir().dirName(), "telas");
    const QImage imagem(caminho);
    // The image matches the widget's own size only at a device pixel ratio of 1, as grab() scales
    // its pixels by that ratio.
    EXPECT_EQ(imagem.size(), QSize(64, 32));
    EXPECT_EQ(imagem.pixelColor(10, 10), QColor(255, 0, 0));
}

// A caption painted by hand counts as much as a label's; a hidden label and
// one scrolled out of its parent do not.
TEST(TextosVisiveis, JuntaOQueSePintaEDeixaOEscondido) {
    struct Pintado : QWidget {
        void paintEvent(QPaintEvent *) override {
            QPainter p(this);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("PINTADO"));
        }
    };
    QWidget w;
    auto *v = new QVBoxLayout(&w);
    v->addWidget(new QLabel(QStringLiteral("ROTULO")));
    auto *escondido = new QLabel(QStringLiteral("ESCONDIDO"));
    v->addWidget(escondido);
    // An explicit hide() outlasts the parent's show(), so this label stays hidden.
    escondido->hide();
    auto *pintado = new Pintado;
    pintado->setMinimumSize(80, 20);
    v->addWidget(pintado);
    // This label is a child of w but not in its layout, so the layout leaves it at x = 400,
    // outside the 120 px width.
    auto *fora = new QLabel(QStringLiteral("FORA"), &w);
    w.resize(120, 100);
    fora->move(400, 0);
    w.show();
    EXPECT_EQ(apoio::textosVisiveis(w), (QStringList{QStringLiteral("ROTULO"), QStringLiteral("PINTADO")}));
}

}  // namespace
