/*
 * Checks how sample file names become playable regions. One table covers the reading of a single
 * name into note, velocity layer, round robin and release flag, and a second test holds the two
 * name readers, teste::porCasadores and teste::porRegex, to the same answer. The mapping tests
 * then pass lists of files to mapearAutomatico, often built by soltos, and compare the key,
 * velocity and sequence ranges through confereFaixas. The last test covers lists in which no name
 * gives a note.
 */
#include "automap.h"
#include "automap_regex.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace automap = formatos::automap;
using automap::ArquivoSolto;
using formatos::Regiao;
using formatos::Resumo;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// One row: a path and what must be read from it. An empty optional means that the name carries no
// such part; rr has no empty state and falls back to 1.
struct CasoNome {
    const char *caminho;
    std::optional<int> nota;
    std::optional<int> camada;
    std::int64_t rr;
    bool release;
};

TEST(Automap, AnaliseDoNome) {
    // Notes count from C4 = 60, so A#3 and Bb3 are both 12 * (3 + 1) + 10 = 58, and the last match
    // wins: E2_E3 gives 52. Without a note name a bare number serves, but 11 and 128 are refused
    // while 12 and 100 pass. Dynamics map to layers, such as pp to 2 and mf to 5, and a v number
    // is tried first; v1000 is too long, so mf decides. Folders never count, with either slash.
    const CasoNome casos[] = {
        {"Piano_C4_v2_rr3.wav", 60, 2, 3, false},
        {"Str_A#3_pp.flac", 58, 2, 1, false},
        {"Str_Bb3_ff.flac", 58, 7, 1, false},
        {"Kick 036.wav", 36, std::nullopt, 1, false},
        {"Kick 128.wav", std::nullopt, std::nullopt, 1, false},
        {"Kick 5.wav", std::nullopt, std::nullopt, 1, false},
        {"Kick 11.wav", std::nullopt, std::nullopt, 1, false},
        {"Kick 1234.wav", std::nullopt, std::nullopt, 1, false},
        {"Harp_E2_E3.wav", 52, std::nullopt, 1, false},
        {"Piano-rel-C4.wav", 60, std::nullopt, 1, true},
        {"Prelude C4.wav", 60, std::nullopt, 1, false},
        {"Piano_C4_RELEASE.wav", 60, std::nullopt, 1, true},
        {"Piano_rel1_C4.wav", 60, std::nullopt, 1, true},
        {"Piano_relx_C4.wav", 60, std::nullopt, 1, false},
        // Matches do not overlap: D5 shares no separator of its own.
        {"C4D5.wav", 60, std::nullopt, 1, false},
        {"C4_D5.wav", 74, std::nullopt, 1, false},
        {"Bass_C-1.wav", 0, std::nullopt, 1, false},
        {"Sub_C-2.wav", -12, std::nullopt, 1, false},
        {"Bass_c#9.wav", 121, std::nullopt, 1, false},
        {"Piano_C45.wav", 45, std::nullopt, 1, false},
        {"Piano_H4.wav", std::nullopt, std::nullopt, 1, false},
        {"samples_C4/Piano.wav", std::nullopt, std::nullopt, 1, false},
        {"a\\C4\\Piano_D4.wav", 62, std::nullopt, 1, false},
        {"Piano.C4.v1.wav", 60, 1, 1, false},
        {"Snare_vel100.wav", 100, 100, 1, false},
        {"Snare_VL3.wav", std::nullopt, 3, 1, false},
        {"Snare_v1000_mf.wav", std::nullopt, 5, 1, false},
        {"Str_C4mf.wav", 60, 5, 1, false},
        {"Str_C4_fff", 60, 8, 1, false},
        {"Str_C4_mfx.wav", 60, std::nullopt, 1, false},
        {"x_rr0.wav", std::nullopt, std::nullopt, 1, false},
        {"x_RR12.wav", 12, std::nullopt, 12, false},
        {"x_rr65.wav", 65, std::nullopt, 64, false},
        {"x_rr99999999999999999999999999.wav", std::nullopt, std::nullopt, 64, false},
        {"x_rrr7", std::nullopt, std::nullopt, 7, false},
        {"", std::nullopt, std::nullopt, 1, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caminho);
        const auto n = automap::analisarNome(c.caminho);
        EXPECT_EQ(n.nota, c.nota);
        EXPECT_EQ(n.camada, c.camada);
        EXPECT_EQ(n.rr, c.rr);
        EXPECT_EQ(n.release, c.release);
        // The path must come back whole, folders included, even though only the file name is
        // searched.
        EXPECT_EQ(n.caminho, c.caminho);
    }
    // The raw number saturates at the int64 limit instead of overflowing; the cap of 64 seen in
    // the table is applied afterwards by analisarNome.
    EXPECT_EQ(automap::numeroRr("rr99999999999999999999999999"), std::numeric_limits<std::int64_t>::max());
}

TEST(Automap, CasadoresIguaisAsExpressoes) {
    // No expected values here: the two readers only have to agree. The strings probe borders, such
    // as missing or shared separators, digit runs of two to four, control characters and UTF-8
    // bytes. The literal before D4 is split because D and 4 are hex digits and would otherwise be
    // swallowed by the \xAF escape.
    const char *estranhos[] = {
        "",
        "C",
        "C4",
        "4C4",
        "xC4",
        "_C-",
        "_C-1-2",
        "Cb-9",
        "C#",
        "Cs45",
        "aC4_bb3",
        "C4D5E6",
        "C4_D5_E6",
        "12",
        "123",
        "1234",
        "1_12_123",
        "a12b",
        "v1",
        "_v12",
        "_vel999",
        "_vel1000",
        "-vl01x",
        ".v.v1",
        "V7",
        "\tv2",
        "pp",
        "_ppp_",
        "3mf",
        "_mff",
        "_fff",
        "1ff.",
        "mp mf",
        "p_",
        "rr",
        "rr_1",
        "RrR2",
        "xrr10rr3",
        "rel",
        "_rel",
        ".release",
        "-rel9",
        "_relx",
        " release ",
        "Piano-rel-C4",
        "\xC3\xA9_C4",
        "C4\xE2\x80\xAF"
        "D4",
        "_\x7F"
        "v1",
        "\v\fpp\r",
    };
    for (const std::string nome : estranhos) EXPECT_EQ(teste::porCasadores(nome), teste::porRegex(nome)) << nome;

    // Random names over the characters the patterns care about.
    const std::string alfabeto = "CcDdEeFfGgAaBbHhsS#-0123456789_ .vVlLpPmMrRxX\t\xC3";
    // The fixed seed makes a failing name come up again on the next run.
    std::mt19937 gerador(12345);
    // Both bounds are inclusive, hence size() - 1; a length of 0 also puts empty names into the
    // draw.
    std::uniform_int_distribution<std::size_t> letra(0, alfabeto.size() - 1), tamanho(0, 14);
    for (int i = 0; i < 3000; ++i) {
        std::string nome(tamanho(gerador), ' ');
        for (char &c : nome) c = alfabeto[letra(gerador)];
        EXPECT_EQ(teste::porCasadores(nome), teste::porRegex(nome)) << nome;
    }
}

// Builds files with no stored root note, so that a note can come only from the name.
std::vector<ArquivoSolto> soltos(std::initializer_list<const char *> caminhos) {
    std::vector<ArquivoSolto> a;
    for (const char *c : caminhos) a.push_back({c, std::nullopt});
    return a;
}

// Expected values of one region. The rows fill it by position, so the order of these fields must
// stay in step with the tables.
struct Faixas {
    std::string sample;
    std::int64_t lokey, hikey, lovel, hivel, keycenter, seqLength, seqPosition;
};

void confereFaixas(const formatos::ResultadoParse &r, const std::vector<Faixas> &esperadas) {
    // Stops here on a size mismatch, since the loop indexes both vectors by the same i. ASSERT_EQ
    // returns from this helper only, which is why it has to return void.
    ASSERT_EQ(r.regioes.size(), esperadas.size());
    for (std::size_t i = 0; i < esperadas.size(); ++i) {
        const Regiao &g = r.regioes[i];
        const Faixas &e = esperadas[i];
        SCOPED_TRACE(e.sample);
        EXPECT_EQ(g.sample, e.sample);
        EXPECT_EQ(g.lokey, e.lokey);
        EXPECT_EQ(g.hikey, e.hikey);
        EXPECT_EQ(g.lovel, e.lovel);
        EXPECT_EQ(g.hivel, e.hivel);
        EXPECT_EQ(g.keycenter, e.keycenter);
        EXPECT_EQ(g.seqLength, e.seqLength);
        EXPECT_EQ(g.seqPosition, e.seqPosition);
    }
}

TEST(Automap, NotasCamadasERoundRobin) {
    // The files are listed out of order on purpose, while the regions stand in the order the
    // mapper must return. The two counts are the distinct notes and layers reported in the
    // summary.
    struct Caso {
        std::vector<ArquivoSolto> arquivos;
        std::vector<Faixas> regioes;
        std::int64_t notas, camadas;
    };
    // Neighbouring notes split at the midpoint rounded down: 48 and 60 give 54, so the next region
    // starts at 55. The outer regions reach to 0 and 127. Layers split at 127 * i / n, so three
    // end at 42, 84 and 127. Round robins are renumbered by rank: 1, 2 and 5 become positions 1, 2
    // and 3 of 3. For -13 and -10 the midpoint -11.5 becomes -12, where plain integer division
    // would give -11. The kIntMax rows need sums wider than int.
    const Caso casos[] = {
        {soltos({"Pno_C5.wav", "Pno_C3.wav", "Pno_C4.wav"}),
         {{"Pno_C3.wav", 0, 54, 0, 127, 48, 1, 1},
          {"Pno_C4.wav", 55, 66, 0, 127, 60, 1, 1},
          {"Pno_C5.wav", 67, 127, 0, 127, 72, 1, 1}},
         3,
         1},
        {soltos({"Pno_C4_v3.wav", "Pno_C4_v1.wav"}),
         {{"Pno_C4_v1.wav", 0, 127, 0, 63, 60, 1, 1}, {"Pno_C4_v3.wav", 0, 127, 64, 127, 60, 1, 1}},
         1,
         2},
        {soltos({"Pno_C4_pp.wav", "Pno_C4_mf.wav", "Pno_C4_ff.wav"}),
         {{"Pno_C4_pp.wav", 0, 127, 0, 42, 60, 1, 1},
          {"Pno_C4_mf.wav", 0, 127, 43, 84, 60, 1, 1},
          {"Pno_C4_ff.wav", 0, 127, 85, 127, 60, 1, 1}},
         1,
         3},
        {soltos({"Pno_C4_rr5.wav", "Pno_C4_rr1.wav", "Pno_C4_rr2.wav"}),
         {{"Pno_C4_rr1.wav", 0, 127, 0, 127, 60, 3, 1},
          {"Pno_C4_rr2.wav", 0, 127, 0, 127, 60, 3, 2},
          {"Pno_C4_rr5.wav", 0, 127, 0, 127, 60, 3, 3}},
         1,
         1},
        // A file without a note among mapped ones is left out; the stored
        // root note counts when the name has none.
        {{{"Pno_C4.wav", std::nullopt}, {"noise.wav", std::nullopt}, {"tom.wav", 50}},
         {{"tom.wav", 0, 55, 0, 127, 50, 1, 1}, {"Pno_C4.wav", 56, 127, 0, 127, 60, 1, 1}},
         2,
         1},
        // Midpoints of notes below zero round down.
        {{{"a.wav", -13}, {"b.wav", -10}, {"c.wav", -9}},
         {{"a.wav", 0, -12, 0, 127, -13, 1, 1},
          {"b.wav", -11, -10, 0, 127, -10, 1, 1},
          {"c.wav", -9, 127, 0, 127, -9, 1, 1}},
         3,
         1},
        {{{"a.wav", kIntMin}, {"b.wav", kIntMax}, {"c.wav", kIntMax - 1}},
         {{"a.wav", 0, -1, 0, 127, kIntMin, 1, 1},
          {"c.wav", 0, kIntMax - 1, 0, 127, kIntMax - 1, 1, 1},
          {"b.wav", kIntMax, 127, 0, 127, kIntMax, 1, 1}},
         3,
         1},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivos.front().caminho);
        const auto r = automap::mapearAutomatico(c.arquivos);
        confereFaixas(r, c.regioes);
        EXPECT_EQ(r.resumo, (Resumo{Resumo::Tipo::porNome, c.notas, c.camadas}));
        EXPECT_EQ(r.formato, "Samples");
        EXPECT_EQ(r.nome, "");
    }
}

TEST(Automap, ReleaseApartDoAtaque) {
    // Layers are ranked across all attack notes, not per note: C5 holds layer 1 and C4 layer 2, so
    // each is alone in its layer and spans every key. The release file takes no part in that split
    // and keeps the full velocity range.
    const auto r = automap::mapearAutomatico(soltos({"Pno_rel_C4.wav", "Pno_C4_v2.wav", "Pno_C5_v1.wav"}));
    confereFaixas(r, {{"Pno_C5_v1.wav", 0, 127, 0, 63, 72, 1, 1},
                      {"Pno_C4_v2.wav", 0, 127, 64, 127, 60, 1, 1},
                      {"Pno_rel_C4.wav", 0, 127, 0, 127, 60, 1, 1}});
    EXPECT_EQ(r.regioes[0].trigger, "attack");
    EXPECT_FALSE(r.regioes[0].noise);
    EXPECT_EQ(r.regioes[0].release, 0.25);
    EXPECT_EQ(r.regioes[2].trigger, "release");
    EXPECT_TRUE(r.regioes[2].noise);
    EXPECT_EQ(r.regioes[2].release, 0.3);
    // Three layers: the two of the attack files plus one for the release file. The release C4 adds
    // no new note to the count.
    EXPECT_EQ(r.resumo, (Resumo{Resumo::Tipo::porNome, 2, 3}));
}

TEST(Automap, SemNotas) {
    const auto unico = automap::mapearAutomatico(soltos({"pads/Warm.wav"}));
    ASSERT_EQ(unico.regioes.size(), 1u);
    // Starts from a default Regiao and sets just three fields, so the whole-object comparison also
    // catches any other field the mapper changes.
    Regiao esperada;
    esperada.sample = "pads/Warm.wav";
    esperada.keycenter = 60;
    esperada.detectar = true;
    EXPECT_EQ(unico.regioes[0], esperada);
    EXPECT_EQ(unico.resumo, (Resumo{Resumo::Tipo::sampleUnico, 1}));

    std::vector<ArquivoSolto> cem;
    // Two letters from h to q keep the names free of digits and of the note letters a to g. They
    // are added in descending order, so the mapper has to sort them.
    for (int i = 99; i >= 0; --i) cem.push_back({"Hit " + std::string{char('h' + i / 10), char('h' + i % 10)}, {}});
    const auto kit = automap::mapearAutomatico(cem);
    // Keys 36 to 127 give 127 - 36 + 1 = 92 places, one file each; the last eight of the hundred
    // names are left out. Index 91 is therefore the last one used, "Hit qi".
    ASSERT_EQ(kit.regioes.size(), 92u);
    EXPECT_EQ(kit.resumo, (Resumo{Resumo::Tipo::kit, 92}));
    EXPECT_EQ(kit.regioes.front().sample, "Hit hh");
    EXPECT_EQ(kit.regioes.back().sample, "Hit qi");
    EXPECT_EQ(kit.regioes.back().lokey, 127);
    for (std::size_t i = 0; i < kit.regioes.size(); ++i) {
        const Regiao &g = kit.regioes[i];
        EXPECT_EQ(g.lokey, 36 + std::int64_t(i));
        EXPECT_EQ(g.hikey, g.lokey);
        EXPECT_EQ(g.keycenter, g.lokey);
        EXPECT_EQ(g.loopMode, "one_shot");
    }
    // The result must not depend on the input order, and names that differ only in case keep a
    // fixed order, upper case first.
    const auto ordem = automap::mapearAutomatico(soltos({"b.wav", "A.wav", "a.wav"}));
    ASSERT_EQ(ordem.regioes.size(), 3u);
    EXPECT_EQ(ordem.regioes[0].sample, "A.wav");
    EXPECT_EQ(ordem.regioes[1].sample, "a.wav");
    EXPECT_EQ(ordem.regioes[2].sample, "b.wav");
}

}  // namespace
