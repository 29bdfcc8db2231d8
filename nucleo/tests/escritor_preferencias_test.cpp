/*
 * Drives the preference writer against a test disk that can be held at a gate, slowed down or made
 * to fail, and that remembers what was written and from which threads. Text handed over can be
 * read back at once, while a worker thread carries it to the disk in grouped writes. The tests use
 * sincronizar() when the disk's contents matter and run the event loop with rodarAte() when they
 * need a result from aoGravar.
 */
#include "nucleo/servicos/escritor_preferencias.h"
#include "apoio.h"
#include "disco_preferencias.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace nucleo {

using apoio::DiscoPreferenciasTeste;

namespace {

struct Escritor : ::testing::Test {
    Escritor() {
        // The writer owns a copy of disco, yet the tests steer and inspect it through their own:
        // the copies share one state.
        escritor = std::make_unique<EscritorPreferencias>(std::make_unique<DiscoPreferenciasTeste>(disco));
        escritor->aoGravar([this](const ResultadoGravacao &r) { resultados.push_back(r); });
    }
    // Runs before the members are destroyed. Destroying the writer waits for its pending writes,
    // which could not end while the gate is closed.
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
    escritor->gravarJuntos({{"presets", [] { return std::string("[]"); }}});
    EXPECT_EQ(escritor->ler("cfg"), "{\"poly\":64}");
    EXPECT_EQ(escritor->ler("presets"), "[]");
    // A key that neither the writer nor the disk knows gives no value, which is different from an
    // empty text.
    EXPECT_EQ(escritor->ler("nunca"), std::nullopt);
    // Waits until the worker has reached the gate; before that, an unchanged disk would prove
    // nothing.
    disco.esperarEscrita();
    EXPECT_EQ(disco.valor("cfg"), "{}") << "still at the gate";
    disco.abrir();
    escritor->sincronizar();
    EXPECT_EQ(disco.valor("cfg"), "{\"poly\":64}");
    EXPECT_EQ(disco.valor("presets"), "[]");
}

TEST_F(Escritor, MilGravacoesEmRajadaSaoPoucasEscritasComOUltimoTexto) {
    // Text "0" is caught at the gate first, so the thousand changes that follow can only pile up
    // behind it.
    disco.fechar();
    escritor->gravar("ultimo", "0");
    disco.esperarEscrita();
    for (int i = 1; i <= 1000; ++i) {
        escritor->gravar("ultimo", std::to_string(i));
        escritor->gravarJuntos({{"presets", [i] { return "[" + std::to_string(i) + "]"; }}});
    }
    disco.abrir();
    escritor->sincronizar();
    EXPECT_EQ(disco.valor("ultimo"), "1000");
    EXPECT_EQ(disco.valor("presets"), "[1000]");
    // The first write carries "0"; the second carries "1000" and "[1000]" together, and the texts
    // between are never written.
    EXPECT_EQ(disco.escritas(), 2) << "the one at the gate, then the rest as one";
}

// Without a gate: the worker's wait gathers a burst into one write, which
// here lasts until someone waits for it.
TEST(EscritorJuntando, ARajadaSemPortaoViraUmaEscrita) {
    DiscoPreferenciasTeste disco;
    // With an hour to wait, the worker would not write on its own during the test: sincronizar()
    // has to cut the wait short.
    EscritorPreferencias escritor(std::make_unique<DiscoPreferenciasTeste>(disco), std::chrono::hours(1));
    for (int i = 1; i <= 1000; ++i) escritor.gravar("ultimo", std::to_string(i));
    escritor.sincronizar();
    ASSERT_EQ(disco.gravadas().size(), 1u);
    EXPECT_EQ(disco.gravadas()[0], (DiscoPreferenciasTeste::Textos{{"ultimo", "1000"}}));
}

// The keys handed over together reach the disk in one write and in their
// order, however the worker's writes fall among the hand-overs.
TEST(EscritorJuntando, OQueVemJuntoEhGravadoJuntoEEmOrdem) {
    DiscoPreferenciasTeste disco;
    // No gathering time, so the worker may write at any point between two hand-overs.
    EscritorPreferencias escritor(std::make_unique<DiscoPreferenciasTeste>(disco), std::chrono::milliseconds(0));
    // Not in alphabetical order: extrasFabrica comes last, so a writer that sorted its keys would
    // be caught.
    const std::vector<std::string> ordem = {"presets", "setlist", "setups", "extrasFabrica"};
    for (int i = 0; i < 2000; ++i) {
        std::vector<TextoPreferencia> lote;
        for (const std::string &chave : ordem) lote.push_back({chave, [i] { return std::to_string(i); }});
        escritor.gravarJuntos(std::move(lote));
        escritor.gravar("ultimo", std::to_string(i));
    }
    escritor.sincronizar();
    for (const auto &escrita : disco.gravadas()) {
        std::vector<std::string> chaves;
        std::set<std::string> textos;
        for (const auto &[chave, texto] : escrita) {
            // Handed over on its own, so it may travel with either neighbour and says nothing
            // about the group.
            if (chave == "ultimo") continue;
            chaves.push_back(chave);
            textos.insert(texto);
        }
        if (chaves.empty()) continue;
        EXPECT_EQ(chaves, ordem);
        // The four texts of round i are all the number i, so two different texts would mean that
        // two rounds were mixed.
        EXPECT_EQ(textos.size(), 1u) << "one hand-over's texts, never two";
    }
    EXPECT_EQ(disco.valor("extrasFabrica"), "1999");
}

TEST_F(Escritor, ODiscoSoEhChamadoPeloTrabalhador) {
    disco.demorar(std::chrono::milliseconds(1000));
    escritor->gravarJuntos({{"presets", [] { return std::string("[1]"); }}});
    // The loop keeps turning while the disk takes its second.
    int voltas = 0;
    QTimer tique;
    QObject::connect(&tique, &QTimer::timeout, [&] { ++voltas; });
    tique.start(1);
    EXPECT_TRUE(apoio::rodarAte([&] { return disco.emCurso(); }));
    // Twenty turns must be reached with the write still under way, which a write blocking this
    // thread would not allow.
    EXPECT_TRUE(apoio::rodarAte([&] { return voltas >= 20 && disco.emCurso(); }));
    EXPECT_TRUE(apoio::rodarAte([&] { return !resultados.empty(); }, 10000));
    for (const auto id : disco.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(Escritor, UmaGravacaoEmCursoTerminaAntesDeSair) {
    disco.demorar(std::chrono::milliseconds(300));
    escritor->gravar("ultimo", "a");
    while (!disco.emCurso()) std::this_thread::yield();
    escritor->gravar("ultimo", "b");  // handed over while the first is on its way
    // Destroying the writer has to wait for "a" and then write "b" too, or the last change would
    // be lost on exit.
    escritor.reset();
    EXPECT_EQ(disco.valor("ultimo"), "b");
}

TEST_F(Escritor, SincronizarEsperaAEscritaEmCursoEAProxima) {
    disco.demorar(std::chrono::milliseconds(300));
    escritor->gravar("ultimo", "a");
    while (!disco.emCurso()) std::this_thread::yield();
    escritor->gravar("ultimo", "b");
    // Waiting only for the write under way would leave "a" on the disk.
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
    // The failed attempt counts as a write, so 1 means that nothing was tried during the pause.
    EXPECT_EQ(disco.escritas(), 1) << "no retry before the next change";
    escritor->gravar("ultimo", "x");
    ASSERT_TRUE(apoio::rodarAte([&] { return resultados.size() == 2; }));
    EXPECT_FALSE(resultados[1].erro);
    // The failed key goes out with the next change, even one to another key, and comes before it.
    EXPECT_EQ(resultados[1].chaves, (std::vector<std::string>{"presets", "ultimo"}));
    EXPECT_EQ(disco.valor("presets"), "[1]");
}

// A change handed over while a write is failing is newer than what that
// write carried: the retry writes the change, not the failed text.
TEST_F(Escritor, MudancaDuranteUmaFalhaNaoEhDesfeitaPeloNovoEnsaio) {
    // The gate holds the write until newer texts are handed over; once open, the write fails with
    // the old ones.
    disco.falhar(true);
    disco.fechar();
    escritor->gravarJuntos({{"presets", std::string("[1]")}, {"setlist", std::string("[\"u1\"]")}});
    disco.esperarEscrita();
    escritor->gravarJuntos({{"presets", std::string("[2]")}, {"setlist", std::string("[\"u2\"]")}});
    disco.abrir();
    ASSERT_TRUE(apoio::rodarAte([&] { return !resultados.empty(); }));
    ASSERT_TRUE(resultados[0].erro);
    EXPECT_EQ(escritor->ler("presets"), "[2]");
    disco.falhar(false);
    escritor->gravar("ultimo", "x");
    escritor->sincronizar();
    EXPECT_EQ(disco.valor("presets"), "[2]");
    EXPECT_EQ(disco.valor("setlist"), "[\"u2\"]");
    // Failed texts do not appear in gravadas(), so finding "[1]" there would mean the retry had
    // brought it back.
    for (const auto &escrita : disco.gravadas())
        for (const auto &[chave, texto] : escrita) EXPECT_NE(texto, "[1]") << chave;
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
    // The first hand-over repeated the disk's own text and gave no result, so the second result
    // belongs to the last one, where only ultimo had changed.
    ASSERT_TRUE(apoio::rodarAte([&] { return resultados.size() == 2; }));
    EXPECT_EQ(resultados[1].chaves, std::vector<std::string>{"ultimo"});
}

}  // namespace nucleo
