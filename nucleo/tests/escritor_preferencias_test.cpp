#include "nucleo/servicos/escritor_preferencias.h"
#include "apoio.h"
#include "disco_preferencias.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace nucleo {

using apoio::DiscoPreferenciasTeste;

namespace {

struct Escritor : ::testing::Test {
    Escritor() {
        escritor = std::make_unique<EscritorPreferencias>(std::make_unique<DiscoPreferenciasTeste>(disco));
        escritor->aoGravar([this](const ResultadoGravacao &r) { resultados.push_back(r); });
    }
    ~Escritor() override { disco.abrir(); }

    DiscoPreferenciasTeste disco{{{"cfg", "{}"}}};
    std::unique_ptr<EscritorPreferencias> escritor;
    std::vector<ResultadoGravacao> resultados;
};

}  // namespace

TEST_F(Escritor, LeituraVeONovoTextoAntesDoDisco) {
    EXPECT_EQ(escritor->ler("cfg"), "{}");
    disco.fechar();
    escritor->gravar("cfg", "{\"poly\":64}");
    escritor->gravarDepois("presets", [] { return std::string("[]"); });
    EXPECT_EQ(escritor->ler("cfg"), "{\"poly\":64}");
    EXPECT_EQ(escritor->ler("presets"), "[]");
    EXPECT_EQ(escritor->ler("nunca"), std::nullopt);
    disco.esperarEscrita();
    EXPECT_EQ(disco.valor("cfg"), "{}") << "still at the gate";
    disco.abrir();
    escritor->sincronizar();
    EXPECT_EQ(disco.valor("cfg"), "{\"poly\":64}");
    EXPECT_EQ(disco.valor("presets"), "[]");
}

TEST_F(Escritor, MilGravacoesEmRajadaSaoPoucasEscritasComOUltimoTexto) {
    disco.fechar();
    escritor->gravar("ultimo", "0");
    disco.esperarEscrita();
    for (int i = 1; i <= 1000; ++i) {
        escritor->gravar("ultimo", std::to_string(i));
        escritor->gravarDepois("presets", [i] { return "[" + std::to_string(i) + "]"; });
    }
    disco.abrir();
    escritor->sincronizar();
    EXPECT_EQ(disco.valor("ultimo"), "1000");
    EXPECT_EQ(disco.valor("presets"), "[1000]");
    EXPECT_EQ(disco.escritas(), 2) << "the one at the gate, then the rest as one";
}

TEST_F(Escritor, ODiscoSoEhChamadoPeloTrabalhador) {
    disco.demorar(std::chrono::milliseconds(1000));
    escritor->gravarDepois("presets", [] { return std::string("[1]"); });
    // The loop keeps turning while the disk takes its second.
    int voltas = 0;
    QTimer tique;
    QObject::connect(&tique, &QTimer::timeout, [&] { ++voltas; });
    tique.start(1);
    EXPECT_TRUE(apoio::rodarAte([&] { return disco.emCurso(); }));
    EXPECT_TRUE(apoio::rodarAte([&] { return voltas >= 20 && disco.emCurso(); }));
    EXPECT_TRUE(apoio::rodarAte([&] { return !resultados.empty(); }, 10000));
    for (const auto id : disco.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(Escritor, UmaGravacaoEmCursoTerminaAntesDeSair) {
    disco.demorar(std::chrono::milliseconds(300));
    escritor->gravar("ultimo", "a");
    while (!disco.emCurso()) std::this_thread::yield();
    escritor->gravar("ultimo", "b");  // handed over while the first is on its way
    escritor.reset();
    EXPECT_EQ(disco.valor("ultimo"), "b");
}

TEST_F(Escritor, SincronizarEsperaAEscritaEmCursoEAProxima) {
    disco.demorar(std::chrono::milliseconds(300));
    escritor->gravar("ultimo", "a");
    while (!disco.emCurso()) std::this_thread::yield();
    escritor->gravar("ultimo", "b");
    escritor->sincronizar();
    EXPECT_EQ(disco.valor("ultimo"), "b");
    EXPECT_FALSE(disco.emCurso());
}

TEST_F(Escritor, FalhaEhAvisadaGuardadaEGravadaNaProximaMudanca) {
    disco.falhar(true);
    escritor->gravar("presets", "[1]");
    ASSERT_TRUE(apoio::rodarAte([&] { return !resultados.empty(); }));
    ASSERT_TRUE(resultados[0].erro);
    EXPECT_EQ(*resultados[0].erro, "disco cheio");
    EXPECT_EQ(resultados[0].chaves, std::vector<std::string>{"presets"});
    EXPECT_EQ(escritor->ler("presets"), "[1]") << "kept in memory";

    disco.falhar(false);
    apoio::rodarPor(100);
    EXPECT_EQ(disco.escritas(), 1) << "no retry before the next change";
    escritor->gravar("ultimo", "x");
    ASSERT_TRUE(apoio::rodarAte([&] { return resultados.size() == 2; }));
    EXPECT_FALSE(resultados[1].erro);
    EXPECT_EQ(resultados[1].chaves, (std::vector<std::string>{"presets", "ultimo"}));
    EXPECT_EQ(disco.valor("presets"), "[1]");
}

TEST_F(Escritor, OQueODiscoJaTemNaoEhGravadoDeNovo) {
    escritor->gravar("cfg", "{}");
    escritor->sincronizar();
    EXPECT_EQ(disco.escritas(), 0);
    escritor->gravar("cfg", "{\"a\":1}");
    escritor->gravar("ultimo", "u");
    escritor->sincronizar();
    escritor->gravar("cfg", "{\"a\":1}");
    escritor->gravar("ultimo", "v");
    escritor->sincronizar();
    ASSERT_TRUE(apoio::rodarAte([&] { return resultados.size() == 2; }));
    EXPECT_EQ(resultados[1].chaves, std::vector<std::string>{"ultimo"});
}

}  // namespace nucleo
