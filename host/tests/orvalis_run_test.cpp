// Runs the program as its entry does, on the offscreen platform, and closes
// its window from inside the event loop once it is up.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <string>

#include "aplicacao.h"
#include "main_window.h"
#include "nucleo/servicos/servicos.h"
#include "orvalis.h"

namespace {

struct Visto {
    bool janelaVisivel = false;
    QString titulo;
    QSize tamanho;
    std::string numeros;
    bool servicosRegistados = false;
};
Visto visto;

// The window comes once start-up has finished.
void fecharQuandoPronto() {
    auto *espera = new QTimer(qApp);
    QObject::connect(espera, &QTimer::timeout, [espera] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *janela = dynamic_cast<MainWindow *>(w);
            if (!janela) continue;
            espera->stop();
            visto.janelaVisivel = janela->isVisible();
            visto.titulo = janela->windowTitle();
            visto.tamanho = janela->size();
            visto.numeros = std::setlocale(LC_NUMERIC, nullptr);
            try {
                nucleo::Servicos::i().preferencias();
                nucleo::Servicos::i().telaAcesa();
                visto.servicosRegistados = true;
            } catch (const std::logic_error &) {
            }
            janela->close();
        }
    });
    espera->start(10);
}

TEST(Orvalis, ComecaMostraSuaJanelaESaiComCodigoZeroQuandoElaFecha) {
    QTemporaryDir casa;  // the user's settings and data stay untouched
    qputenv("XDG_CONFIG_HOME", casa.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", casa.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVALIS_JANELA", "700x580");
    qputenv("LC_ALL", "C.UTF-8");  // Qt takes the user's locale; numbers must stay in C
    int erros = 0;
    Aplicacao::definirDestinoErros([&erros](std::exception_ptr) { ++erros; });
    qAddPreRoutine(fecharQuandoPronto);
    char nome[] = "Orvalis";
    char *argv[] = {nome, nullptr};
    int argc = 1;
    EXPECT_EQ(executarOrvalis(argc, argv), 0);
    EXPECT_TRUE(visto.janelaVisivel);
    EXPECT_EQ(visto.titulo, QStringLiteral("Orvalis"));
    EXPECT_EQ(visto.tamanho, QSize(700, 580));
    EXPECT_EQ(visto.numeros, "C");
    EXPECT_TRUE(visto.servicosRegistados);
    EXPECT_EQ(erros, 0);
    Aplicacao::definirDestinoErros(nullptr);
}

}  // namespace
