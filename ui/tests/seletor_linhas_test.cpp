// The chooser's rows from a small catalogue given inline, without widgets.
#include <gtest/gtest.h>

#include "nucleo/base/idioma.h"
#include "ui/seletor_instrumento/catalogo.h"

namespace {

using seletor_instrumento::Linha;
using T = Linha::Tipo;

// Leaving presets as nullopt is what makes an entry a plain instrument; the two entries given a
// vector come out as banks. The detail "2 zonas" is the same everywhere, yet a bank's row shows a
// count of its programs instead.
nucleo::ItemBiblioteca item(std::string id, std::string nome, std::string categoria, std::string colecao = "",
                            std::optional<std::vector<nucleo::PresetItem>> presets = std::nullopt) {
    nucleo::ItemBiblioteca i;
    i.id = std::move(id);
    i.nome = std::move(nome);
    i.categoria = std::move(categoria);
    i.colecao = std::move(colecao);
    i.detalhe = "2 zonas";
    i.presets = std::move(presets);
    return i;
}

// The tests pick rows by position, so adding or moving an entry shifts their indices. Browsing
// gives header 0, pianos 1 and 2, header 3, banks 4 and 5, header 6, organ 7. A preset reads bank,
// name, program, with programs counted from 0.
std::vector<nucleo::ItemBiblioteca> catalogoPequeno() {
    return {
        item("f:grand", "Grand Piano", "Pianos"),
        item("u:upright", "Upright", "Pianos", "Casa"),
        item("f:gm", "General MIDI", "Bancos", "",
             std::vector<nucleo::PresetItem>{{0, "Acoustic Grand", 0},
                                             {0, "Church Organ", 19},
                                             {0, "String Ensemble 1", 48},
                                             {8, "Orchestra Strings", 48},
                                             {0, "Violin", 40},
                                             {128, "Standard Kit", 0},
                                             {0, "Pad 1 (new age)", 88}}),
        item("u:sf", "Meu Banco", "Bancos", "Coleção",
             std::vector<nucleo::PresetItem>{{0, "Lead Órgão", 0}, {0, "Soft Pad", 1}}),
        item("u:orgao", "ÓRGÃOS DA IGREJA", "Órgãos"),
    };
}

// The member c is built before the constructor's body runs. Putting the language back to "pt" in
// the destructor therefore also matters to the next test's catalogue, since the GM test switches
// to "en".
class LinhasSeletor : public testing::Test {
protected:
    seletor_instrumento::Catalogo c{catalogoPequeno()};
    LinhasSeletor() { nucleo::Idioma::atual() = "pt"; }
    ~LinhasSeletor() override { nucleo::Idioma::atual() = "pt"; }

    std::vector<std::string> refs(const seletor_instrumento::Pedido &p) {
        std::vector<std::string> r;
        // Header rows stay in the result as empty strings, so an index here is the same as the
        // row's index in the list.
        for (const Linha &l : seletor_instrumento::montarLinhas(c, p).linhas)
            r.push_back(seletor_instrumento::refDe(c, p, l));
        return r;
    }
    std::vector<QString> titulos(const seletor_instrumento::Pedido &p) {
        const seletor_instrumento::Lista lista = seletor_instrumento::montarLinhas(c, p);
        std::vector<QString> r;
        for (const Linha &l : lista.linhas) r.push_back(seletor_instrumento::tituloDe(c, p, lista, l));
        return r;
    }
};

TEST_F(LinhasSeletor, BibliotecaPorCategoriaComBancosFechados) {
    seletor_instrumento::Pedido p;
    const auto lista = seletor_instrumento::montarLinhas(c, p);
    std::vector<T> tipos;
    for (const Linha &l : lista.linhas) tipos.push_back(l.tipo);
    // Categories follow the catalogue, with Pianos before Bancos, and are not sorted by name. A
    // closed bank takes one row whatever it holds.
    EXPECT_EQ(tipos, (std::vector<T>{T::categoria, T::instrumento, T::instrumento, T::categoria, T::banco, T::banco,
                                     T::categoria, T::instrumento}));
    EXPECT_EQ(titulos(p)[4], "General MIDI  ▸");
    // An empty collection is left out of the text rather than leaving a stray separator. The 7
    // counts the drum kit too.
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[4]), "KMV · 7 timbres");
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[5]), "Coleção · KMV · 2 timbres");
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[2]), "Casa · KMV · 2 zonas");

    p.bancoAberto = "u:sf";  // opened by a tap
    // Opening the bank at row 5 puts its two programs at rows 6 and 7. A program's reference is
    // the entry's id, then # and bank:program.
    EXPECT_EQ(refs(p)[6], "u:sf#0:0");
    EXPECT_EQ(titulos(p)[5], "Meu Banco  ▾");
    p.bancoAberto.reset();
    // With bancoAberto reset, the current program alone has to open the bank.
    p.atual = "u:sf#0:1";  // the bank of the current program is always open
    const auto aberto = seletor_instrumento::montarLinhas(c, p);
    EXPECT_TRUE(aberto.linhas[5].aberto);
    // Programs are shown counted from 1, so the stored program 1 reads as 2.
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, aberto.linhas[7]), "banco 0 · programa 2");
}

TEST_F(LinhasSeletor, BuscaDobraMaiusculasEAcentos) {
    seletor_instrumento::Pedido p;
    // The spaces around the text are dropped before comparing. "Lead Órgão" is singular and does
    // not contain the plural, so its bank stays out.
    p.busca = "  órgãos ";  // the entry's name and its category "Órgãos"
    EXPECT_EQ(refs(p), (std::vector<std::string>{"", "u:orgao"}));
    p.busca = "ÓRGÃO";  // also a bank's program, under its open header
    // Of the bank's two programs just the matching one is listed, under the category header and
    // the bank header; "Soft Pad" is left out.
    EXPECT_EQ(refs(p), (std::vector<std::string>{"", "", "u:sf#0:0", "", "u:orgao"}));
    // A bank matched by its collection lists its header open without programs.
    p.busca = "coleção";
    const auto lista = seletor_instrumento::montarLinhas(c, p);
    ASSERT_EQ(lista.linhas.size(), 2u);
    EXPECT_EQ(lista.linhas[1].tipo, T::banco);
    EXPECT_TRUE(lista.linhas[1].aberto);
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[1]), "Coleção · KMV · 2 timbres");  // still counts all
    p.busca = "nada disso";
    // Browsing the library with no match gives no rows, unlike the GM and favourites modes, which
    // answer with a row holding a message.
    EXPECT_TRUE(seletor_instrumento::montarLinhas(c, p).linhas.empty());
}

TEST_F(LinhasSeletor, GmSemPianosNemBateriasPorFamilia) {
    seletor_instrumento::Pedido p{.modo = seletor_instrumento::Modo::gm};
    // Rows go by program number, not by catalogue order: Violin (40) comes before String Ensemble
    // 1 (48), and for the same program bank 0 comes before bank 8. Acoustic Grand and the kit in
    // bank 128 are missing.
    EXPECT_EQ(titulos(p),
              (std::vector<QString>{"ÓRGÃOS", "Church Organ", "CORDAS", "Violin", "ENSEMBLES E CORAIS",
                                    "String Ensemble 1", "Orchestra Strings", "SYNTH PAD", "Pad 1 (new age)"}));
    const auto lista = seletor_instrumento::montarLinhas(c, p);
    // Program 48 is shown as 49, and a bank other than 0 is added as the variation.
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[5]), "GM 49");
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[6]), "GM 49 · variação 8");
    EXPECT_EQ(seletor_instrumento::refDe(c, p, lista.linhas[6]), "f:gm#8:48");
    EXPECT_TRUE(seletor_instrumento::denso(lista.linhas[6]));

    p.busca = "cordas";  // the family's name
    // "Orchestra Strings" is not here: it belongs to the ensembles family, and its own name has no
    // "cordas" in it.
    EXPECT_EQ(titulos(p), (std::vector<QString>{"CORDAS", "Violin"}));
    p.busca = "órgãos";
    EXPECT_EQ(titulos(p), (std::vector<QString>{"ÓRGÃOS", "Church Organ"}));
    p.busca = "violin";  // a program's own name
    EXPECT_EQ(titulos(p), (std::vector<QString>{"CORDAS", "Violin"}));
    p.busca = "xyz";
    EXPECT_EQ(titulos(p), (std::vector<QString>{"Nenhum timbre com \"xyz\"."}));

    nucleo::Idioma::atual() = "en";
    // A second catalogue is built once the language is English. Family names are then found in
    // either language but shown in English.
    const seletor_instrumento::Catalogo ingles{catalogoPequeno()};
    for (const char *busca : {"strings", "cordas"}) {
        p.busca = busca;
        const auto l = seletor_instrumento::montarLinhas(ingles, p);
        ASSERT_FALSE(l.linhas.empty()) << busca;
        // Row 0 is enough to look at, because "strings" also matches "Orchestra Strings" and so
        // brings a second family after this one.
        EXPECT_EQ(seletor_instrumento::tituloDe(ingles, p, l, l.linhas[0]), "STRINGS") << busca;
    }
}

TEST_F(LinhasSeletor, SemBancoGm) {
    seletor_instrumento::Catalogo semGm{{item("f:grand", "Grand Piano", "Pianos")}};
    seletor_instrumento::Pedido p{.modo = seletor_instrumento::Modo::gm};
    const auto l = seletor_instrumento::montarLinhas(semGm, p);
    // The message is a row of its own, so the list is not empty even though there is nothing to
    // choose.
    ASSERT_EQ(l.linhas.size(), 1u);
    EXPECT_EQ(seletor_instrumento::tituloDe(semGm, p, l, l.linhas[0]), "SoundFont GM não encontrado.");
}

TEST_F(LinhasSeletor, FavoritosPeloIndiceDeixandoDeForaOQueNaoExiste) {
    seletor_instrumento::Pedido p{.modo = seletor_instrumento::Modo::favoritos};
    // The second names no entry and the fourth has a program that is not a number. Both are
    // dropped, and the rest keep the order in which they were stored.
    p.favoritos = {"u:upright", "f:sumiu", "f:gm#0:48", "f:gm#x:1", "u:sf#0:1"};
    const auto lista = seletor_instrumento::montarLinhas(c, p);
    EXPECT_EQ(refs(p), (std::vector<std::string>{"u:upright", "f:gm#0:48", "u:sf#0:1"}));
    EXPECT_EQ(titulos(p), (std::vector<QString>{"Upright", "String Ensemble 1", "Soft Pad"}));
    // A favourite instrument shows its category where browsing shows "2 zonas"; a favourite
    // program shows the name of its bank.
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[0]), "Pianos · KMV");
    EXPECT_EQ(seletor_instrumento::detalheDe(c, p, lista.linhas[1]), "General MIDI · KMV");
    p.busca = "midi";  // the entry's name
    EXPECT_EQ(refs(p), (std::vector<std::string>{"f:gm#0:48"}));
    p.busca = "zzz";
    EXPECT_EQ(titulos(p), (std::vector<QString>{"Nenhum favorito com \"zzz\"."}));
    p.busca.clear();
    p.favoritos.clear();
    EXPECT_EQ(titulos(p)[0].left(23), "Nenhum favorito ainda. ");
}

TEST_F(LinhasSeletor, IndiceEnomeDasReferencias) {
    EXPECT_EQ(c.item("u:sf#0:1")->item.nome, "Meu Banco");
    // Without the colon the part after # is no program, so the whole reference finds nothing
    // instead of falling back to the bank.
    EXPECT_EQ(c.item("u:sf#1"), nullptr);
    EXPECT_EQ(c.item(""), nullptr);
    EXPECT_EQ(c.nome("u:sf#0:1"), "Soft Pad");
    // A well-formed program that the bank lacks falls back to the bank's name, whereas an empty
    // reference gives a dash.
    EXPECT_EQ(c.nome("u:sf#5:5"), "Meu Banco");
    EXPECT_EQ(c.nome(""), "—");
}

TEST(SegundoToque, FechaSoNoMesmoEDentroDeMeioSegundo) {
    seletor_instrumento::SegundoToque<std::string> t;
    // Times are in microseconds, so the second tap, at 499999, is just inside the half second.
    EXPECT_FALSE(t.fecha("a", 0));
    EXPECT_TRUE(t.fecha("a", 499999));
    EXPECT_FALSE(t.fecha("a", 500000));            // forgotten after closing: acts again
    EXPECT_FALSE(t.fecha("a", 1100000));           // 600 ms later
    EXPECT_FALSE(t.fecha("b", 1200000));           // another one
    EXPECT_FALSE(t.fecha(std::nullopt, 1300000));  // a bank header is no reference
    EXPECT_FALSE(t.fecha(std::nullopt, 1400000));
    // The earlier "b" is just 300 ms old, but the taps without a reference in between replaced it,
    // so this counts as a first tap.
    EXPECT_FALSE(t.fecha("b", 1500000));
}

}  // namespace
