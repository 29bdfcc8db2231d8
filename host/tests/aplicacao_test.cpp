/*
 * Throws from event handlers, and once from the error destination itself, to check that nothing
 * escapes Qt's event delivery and that errors reach the destination in force. That destination is
 * process-wide state, so the fixture sets it before each of its tests and restores the default
 * afterwards. The tests need the running application object, since its notify does the catching.
 */
#include "aplicacao.h"

#include "apoio.h"
#include "nucleo/base/tarefa.h"

#include <gtest/gtest.h>
#include <QEvent>
#include <QIcon>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Explosivo final : public QObject {
public:
    bool event(QEvent *) override { throw std::runtime_error("falhou no evento"); }
};

class DestinoGravado : public ::testing::Test {
protected:
    std::vector<std::string> erros;

    void SetUp() override {
        Aplicacao::definirDestinoErros([this](std::exception_ptr erro) { erros.push_back(apoio::textoDe(erro)); });
    }
    // The lambda holds this fixture's address, so it must be gone before the fixture is; null
    // selects the default destination.
    void TearDown() override { Aplicacao::definirDestinoErros(nullptr); }
};

TEST_F(DestinoGravado, UmaExcecaoNumTratadorDeEventoVaiParaODestino) {
    Explosivo alvo;
    QEvent evento(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&alvo, &evento));
    // A posted event belongs to the queue, which deletes it, hence the heap object.
    QCoreApplication::postEvent(&alvo, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(erros, (std::vector<std::string>{"falhou no evento", "falhou no evento"}));
}

TEST_F(DestinoGravado, UmDestinoQueFalhaTambemNaoEscapa) {
    // Replaces the fixture's destination; relatarErro catches this second exception and prints it
    // to stderr.
    Aplicacao::definirDestinoErros([](std::exception_ptr) { throw std::runtime_error("destino"); });
    Explosivo alvo;
    QEvent evento(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&alvo, &evento));
}

TEST(Aplicacao, PorPadraoAExcecaoDeUmTratadorVaiParaOndeONucleoMandaFalhasSemTratamento) {
    std::vector<std::string> vistos;
    nucleo::definirErroSemEspera([&vistos](std::exception_ptr erro) { vistos.push_back(apoio::textoDe(erro)); });
    Explosivo alvo;
    QEvent evento(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&alvo, &evento));
    // The lambda refers to the local vector, so it is taken out before the vector goes.
    nucleo::definirErroSemEspera(nullptr);
    EXPECT_EQ(vistos, std::vector<std::string>{"falhou no evento"});
}

// The task bar shows the window with the menu entry's name and icon.
TEST(Aplicacao, JanelasLevamOIconeEONomeDaEntradaDoMenu) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), "orvalis");
    const QList<QSize> tamanhos = QGuiApplication::windowIcon().availableSizes();
    for (int lado : {48, 128, 256}) EXPECT_TRUE(tamanhos.contains(QSize(lado, lado))) << lado;
}

}  // namespace
