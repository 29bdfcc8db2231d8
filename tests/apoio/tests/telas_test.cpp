#include "telas.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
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
    EXPECT_EQ(imagem.size(), QSize(64, 32));
    EXPECT_EQ(imagem.pixelColor(10, 10), QColor(255, 0, 0));
}

}  // namespace
