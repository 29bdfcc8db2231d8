/*
 * Checks the Portuguese-keyed translation table for consistency, then the lookups built on it: t()
 * for a text with its arguments and traduzido() for a message already filled. The current language
 * is shared by the whole process, so tests that change it hold a scoped object that goes back to
 * Portuguese. The case tables carry the language, the input and the exact text expected.
 */
#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"

#include "formatos/audio_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace nucleo {

namespace {

// The destructor sets Portuguese, not the language found on entry: with one object inside another,
// leaving the inner one gives "pt" whatever the outer had chosen.
struct ComIdioma {
    explicit ComIdioma(const char *codigo) { Idioma::definir(std::string_view(codigo)); }
    ~ComIdioma() { Idioma::definir(std::string_view("pt")); }
};

// A multiset, so a placeholder used twice must be used twice in the translation, while the order
// stays free: "{1}-{0}-{1}" gives {0}, {1}, {1}.
std::multiset<std::string> marcadores(const std::string &s) {
    static const std::regex re(R"(\{\d+\})");
    std::multiset<std::string> r;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        r.insert(it->str());
    return r;
}

// Leading and trailing blanks and line breaks, which must survive translation.
std::pair<std::string, std::string> bordas(const std::string &s) {
    const auto ini = s.find_first_not_of(" \n");
    // A text of blanks alone counts wholly as the leading edge; without this case the same blanks
    // would come back on both sides.
    if (ini == std::string::npos) return {s, ""};
    return {s.substr(0, ini), s.substr(s.find_last_not_of(" \n") + 1)};
}

}  // namespace

TEST(TabelaDeTraducao, EstaCompletaECoerente) {
    const auto &tab = idioma::tabela();
    // Pins the number of entries, so adding or removing one in the table means changing this
    // figure too.
    ASSERT_EQ(tab.size(), 589u);
    std::set<std::string> chaves;
    for (const auto &e : tab) {
        SCOPED_TRACE(e.pt);
        EXPECT_TRUE(chaves.insert(e.pt).second) << "chave repetida";
        for (const std::string *traducao : {&e.en, &e.es}) {
            EXPECT_NE(traducao->find_first_not_of(" \n"), std::string::npos) << "célula vazia";
            EXPECT_EQ(marcadores(*traducao), marcadores(e.pt));
            EXPECT_EQ(bordas(*traducao), bordas(e.pt));
            // bordas sees only the ends; this count also covers the breaks in the middle of a
            // text.
            EXPECT_EQ(std::count(traducao->begin(), traducao->end(), '\n'), std::count(e.pt.begin(), e.pt.end(), '\n'));
        }
    }
}

TEST(Idioma, TraduzEPreencheArgumentos) {
    struct Caso {
        const char *lingua;
        const char *texto;
        std::vector<std::string> args;
        const char *esperado;
    };
    // The lookup is exact in case and blanks: "EDITADO" with two spaces after it is found, with
    // one it is not. A placeholder without its argument stays in place, as {2} does when only "a"
    // is given.
    const Caso casos[] = {
        {"pt", "EDITADO  ", {}, "EDITADO  "},
        {"en", "EDITADO  ", {}, "EDITED  "},
        {"es", "EDITADO  ", {}, "EDITADO  "},
        {"en", "{0} ZONAS · {1}", {"3", "C1–G9"}, "3 ZONES · C1–G9"},
        {"es", "{0} kHz · {1} VOZES · CPU {2}%", {"48", "12", "7"}, "48 kHz · 12 VOCES · CPU 7%"},
        {"en",
         "Neste botão: {0}.\nSALVAR AQUI troca pelo som de agora. RENOMEAR só muda o nome.",
         {"PIANO"},
         "In this button: PIANO.\nSAVE HERE replaces it with the current sound. RENAME only changes the name."},
        {"es", "LIGADO", {}, "ACTIVADO"},
        {"en", "ligado", {}, "on"},
        // Not in the table, or not exactly: Portuguese, arguments still filled.
        {"es", "texto fora da tabela: {0}", {"sem áudio"}, "texto fora da tabela: sem áudio"},
        {"en", "EDITADO ", {}, "EDITADO "},
        {"en", "editado  ", {}, "editado  "},
        // One pass: an argument holding "{1}" stays as typed.
        {"pt", "{1}-{0}-{1}", {"<{1}>", "x"}, "x-<{1}>-x"},
        {"en", "MIDI OUT de \"{0}\" apagado.", {"A {1}"}, "MIDI OUT of \"A {1}\" deleted."},
        {"pt", "{0} e {2}", {"a"}, "a e {2}"},
        {"pt", "{} {x} {{0}} {0", {"a"}, "{} {x} {a} {0"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.texto);
        ComIdioma lingua(c.lingua);
        // The arguments of t() are written as a braced list, so the vector's size picks the call.
        // The default reads three elements: a case with four would lose its last.
        switch (c.args.size()) {
        case 0: EXPECT_EQ(idioma::t(c.texto), c.esperado); break;
        case 1: EXPECT_EQ(idioma::t(c.texto, {c.args[0]}), c.esperado); break;
        case 2: EXPECT_EQ(idioma::t(c.texto, {c.args[0], c.args[1]}), c.esperado); break;
        default: EXPECT_EQ(idioma::t(c.texto, {c.args[0], c.args[1], c.args[2]}), c.esperado);
        }
    }
}

// The core keeps its messages in Portuguese; the screens translate the filled
// text, and a message inside another as well.
TEST(Idioma, TraduzidoReconheceUmaMensagemJaPreenchida) {
    ComIdioma pt("pt");
    // The inner message is filled first, so motor holds no placeholder and traduzido has to
    // recognise both templates in finished text.
    const std::string motor =
        idioma::preencher("falha ao iniciar o motor: {0}",
                          {idioma::preencher("não foi possível abrir a saída de áudio (código {0})", {-3})});
    EXPECT_EQ(motor, "falha ao iniciar o motor: não foi possível abrir a saída de áudio (código -3)");
    struct Caso {
        const char *lingua;
        std::string feito;
        const char *esperado;
    };
    // An argument with no entry stays in Portuguese inside a translated sentence, as "tempo
    // esgotado" does, and one that holds ": " itself, "/a: b", comes through whole.
    const Caso casos[] = {
        {"pt", motor, "falha ao iniciar o motor: não foi possível abrir a saída de áudio (código -3)"},
        {"en", motor, "engine failed to start: could not open the audio output (code -3)"},
        {"en", "Piano: não conectou (tempo esgotado).", "Piano: did not connect (tempo esgotado)."},
        {"es", "LIGADO", "ACTIVADO"},
        {"en", "3 ZONAS · C1–G9", "3 ZONES · C1–G9"},
        {"en", "Gravação salva em: /a: b", "Recording saved to: /a: b"},
        {"en", "fora da tabela", "fora da tabela"},
        {"en", "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.feito);
        ComIdioma lingua(c.lingua);
        EXPECT_EQ(idioma::traduzido(c.feito), c.esperado);
    }
}

// The audio readers word their warnings in Portuguese, knowing nothing of the
// table: where they are shown they read in the player's language.
TEST(Idioma, OsAvisosDosLeitoresDeAudioLeemNaLinguaDoJogador) {
    struct Caso {
        std::string_view aviso;
        const char *en, *es;
    };
    const Caso casos[] = {
        {formatos::kAvisoRiffInvalido, "FLAC RIFF metadata with invalid sizes: loop and note ignored",
         "metadatos RIFF del FLAC con tamaños inválidos: loop y nota ignorados"},
        {formatos::kAvisoRiffAlemDoFim, "FLAC RIFF block runs past the end of the file: loop and note ignored",
         "el bloque RIFF del FLAC pasa del final del archivo: loop y nota ignorados"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.aviso);
        for (const auto &[lingua, esperado] : {std::pair{"en", c.en}, std::pair{"es", c.es}}) {
            ComIdioma com(lingua);
            EXPECT_EQ(idioma::traduzido(c.aviso), esperado);
        }
    }
}

TEST(Idioma, ArgumentosDeOutrosTipos) {
    // A null pointer fills in as the word null and a bool as true, not as an empty text or 1.
    EXPECT_EQ(idioma::t("{0} {1} {2} {3}", {3, 2.5, nullptr, true}), "3 2.5 null true");
}

TEST(Idioma, DefinirSegueOSistemaParaCodigosDesconhecidosEAvisaSoNaMudanca) {
    ComIdioma inicio("pt");
    int avisos = 0;
    // Declared after avisos and inicio, so it is destroyed before the counter goes and before
    // inicio sets Portuguese again.
    QObject dono;
    Idioma::atual().observar(&dono, [&] { ++avisos; });
    for (auto codigo : {std::optional<std::string_view>(), std::optional<std::string_view>("auto"),
                        std::optional<std::string_view>("de")}) {
        Idioma::definir(codigo);
        EXPECT_EQ(Idioma::atual().valor(), Idioma::doSistema());
    }
    // How many notices the loop gave depends on the language of the machine, so the count is taken
    // here as a base; of the two calls with "es" only one may add to it.
    const int depoisDoSistema = avisos;
    Idioma::definir(std::string_view("es"));
    Idioma::definir(std::string_view("es"));
    EXPECT_EQ(avisos, depoisDoSistema + 1);
    EXPECT_EQ(Idioma::atual().valor(), "es");
}

}  // namespace nucleo
