/*
 * Pins down the text, path, note and id helpers of util with tables of inputs and exact outputs,
 * then checks how emLotes runs coroutines in limited batches. The helper tests are plain
 * synchronous calls. The batch tests share one delayed coroutine that keeps a running count and
 * its peak through pointers, and they turn the event loop until the batch is done.
 */
#include "nucleo/base/util.h"
#include "apoio.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace nucleo {

TEST(Util, FmtBytes) {
    // The unit follows the raw byte count, before rounding: 999'999 is still below a million, so
    // it stays in KB and rounds to 1000.
    const std::pair<std::int64_t, const char *> casos[] = {
        {0, "0 KB"},
        {999, "1 KB"},
        {1'500'000, "2 MB"},
        // Halves round up, as a player reads them, not to the even neighbour.
        {2'500'000, "3 MB"},
        {500, "1 KB"},
        {2'125'000'000, "2.13 GB"},
        {999'999, "1000 KB"},
        {2'500'000'000, "2.50 GB"},
        {1'000'000'000, "1.00 GB"},
    };
    for (auto [bytes, texto] : casos) EXPECT_EQ(util::fmtBytes(bytes), texto) << bytes;
}

TEST(Util, FixoArredondaAMetadeParaLongeDoZero) {
    EXPECT_EQ(util::fixo(2.5, 0), "3");
    EXPECT_EQ(util::fixo(-2.5, 0), "-3");
    // 0.125 is exact in binary, so this is a true tie and not a value that merely prints like one.
    EXPECT_EQ(util::fixo(0.125, 2), "0.13");
    EXPECT_EQ(util::fixo(1.04, 1), "1.0");
    EXPECT_EQ(util::fixo(1e300, 0).size(), 301u);
}

TEST(Util, CaminhosENomesDeArquivo) {
    EXPECT_EQ(util::normCaminho("a\\b\\..\\c"), "a/c");
    EXPECT_EQ(util::juntar("", "x/./y"), "x/y");
    struct Caso {
        const char *caminho;
        const char *nome;
        const char *semExt;
        const char *ext;
    };
    const Caso casos[] = {
        {"samples/Piano.C4.WAV", "Piano.C4.WAV", "Piano.C4", "wav"},
        {"C:\\sons\\harpa.sfz", "harpa.sfz", "harpa", "sfz"},
        {"pasta.v2/LEIAME", "LEIAME", "LEIAME", ""},
        {"", "", "", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caminho);
        EXPECT_EQ(util::nomeArquivo(c.caminho), c.nome);
        EXPECT_EQ(util::semExtensao(c.caminho), c.semExt);
        EXPECT_EQ(util::extensao(c.caminho), c.ext);
    }
}

TEST(Util, NomesDeNotas) {
    const std::pair<int, const char *> nomes[] = {{60, "C4"},  {61, "C#4"}, {0, "C-1"},
                                                  {127, "G9"}, {-1, "B-2"}, {48, "C3"}};
    for (auto [nota, nome] : nomes) EXPECT_EQ(util::nomeNota(nota), nome);
    EXPECT_EQ(util::nomeNota(std::numeric_limits<int>::min()).empty(), false);

    EXPECT_EQ(util::lerNota(std::nullopt), std::nullopt);
    EXPECT_EQ(util::lerNota("h3"), std::nullopt);
    EXPECT_EQ(util::lerNota(" 64 "), 64);
    EXPECT_EQ(util::lerNota("Db4"), 61);
    // An octave too large for an int saturates instead of overflowing or being refused.
    EXPECT_EQ(util::lerNota("c99999999999"), std::numeric_limits<int>::max());
}

TEST(Util, NumerosSaoTolerantes) {
    EXPECT_EQ(util::numero("12.5dB"), 12.5);
    EXPECT_EQ(util::numero(" -3"), -3);
    EXPECT_EQ(util::numero("x1", 7), 7);
    EXPECT_EQ(util::numero(std::nullopt, 4), 4);
}

TEST(Util, NovoIdEBase36EDifere) {
    const std::string a = util::novoId(), b = util::novoId();
    EXPECT_NE(a, b);
    EXPECT_GE(a.size(), 9u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

namespace {

// Finishes after a few ms, counting how many run at once.
Tarefa<int> atrasado(int valor, int ms, int *ativos, int *pico) {
    // Runs during the call itself, before the first suspension, so the peak sees each item as soon
    // as it is started.
    ++*ativos;
    *pico = std::max(*pico, *ativos);
    Promessa<> pronto;
    // The timer holds its own copy of the promise, and completing that copy wakes the wait below.
    QTimer::singleShot(ms, [pronto] { pronto.cumprir(); });
    co_await pronto.tarefa();
    // Counted down before the throw, so a failing item also leaves the count balanced.
    --*ativos;
    if (valor < 0) throw std::runtime_error("item ruim");
    co_return valor * 10;
}

}  // namespace

TEST(Util, EmLotesLimitaOTrabalhoEGuardaAOrdemDosItens) {
    int ativos = 0, pico = 0;
    std::vector<int> itens{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The delays are 2, 1, 0, 3 ms and so on, so items can finish out of order while the results
    // must not.
    auto t = util::emLotes(itens, 3, [&](int item, std::size_t i) {
        return atrasado(item, static_cast<int>((10 - i) % 4), &ativos, &pico);
    });
    const auto r = apoio::esperar(t);
    EXPECT_EQ(r, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(pico, 3);
}

TEST(Util, EmLotesLancaAPrimeiraFalhaDepoisQueAsOutrasTerminam) {
    int ativos = 0, pico = 0;
    auto t = util::emLotes(std::vector<int>{1, -1, 3, 4, 5}, 2,
                           [&](int item, std::size_t) { return atrasado(item, 2, &ativos, &pico); });
    ASSERT_TRUE(apoio::rodarAte([&] { return t.pronta(); }));
    EXPECT_THROW(t.resultado(), std::runtime_error);
    // Zero here means no started item is still running when the failure is delivered.
    EXPECT_EQ(ativos, 0);
}

}  // namespace nucleo
