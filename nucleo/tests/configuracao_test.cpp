/*
 * Pins down the settings map: which keys exist, what each reads by default, how stored values are
 * read, and how setters hold a value to its type and range before they store and signal it.
 * Reading and writing follow different rules: restoring keeps a scalar of the wrong type and
 * leaves the typed read to fall back, while a setter refuses it. Most checks are rows of a table
 * run through one loop, and some walk the key table itself, so a new key has to satisfy them too.
 * The later tests count saves, engine calls and change signals, and read a whole stored file back.
 */
#include "nucleo/estado/configuracao.h"

#include "apoio.h"
#include "nucleo/base/idioma.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace nucleo {
namespace {

// A configuration that counts what it stores and what it tells the engine.
struct Contada {
    int salvos = 0;
    int motor = 0;
    // Both callbacks hold this, so a Contada has to stay where it was built; a copy or move would
    // go on counting in the old object. The counters come first so that they exist before cfg
    // does.
    Configuracao cfg{Configuracao::Ligacoes{.salvar = [this] { ++salvos; }, .motor = [this] { ++motor; }}};
};

// Stored files of earlier runs hold these defaults: changing one changes
// what those players get.
TEST(Configuracao, CadaChaveTemSeuPadraoETipo) {
    struct Caso {
        const char *chave;
        Json padrao;
        bool desdeInicio;
    };
    // The rows stand in the order of the key table, since the loop compares them index by index.
    const Caso casos[] = {
        {"seamless", true, true},
        {"curvaVel", 1, true},
        {"pedalInvertido", false, true},
        {"programChange", true, true},
        {"androidBaixa", true, true},
        {"poly", 128, true},
        {"buffer", 256, true},
        {"bluetooth", false, true},
        {"bleConhecidos", Json::object(), true},
        {"mapa", Json::array(), true},
        {"cc7", "canal", true},
        {"pickup", false, true},
        {"meioPedal", true, true},
        {"velSuave", 0, true},
        {"velForte", 0, true},
        {"velFixa", 100, true},
        {"clockIn", true, true},
        {"midiOut", true, true},
        {"midiOutDev", "", true},
        {"favoritos", Json::array(), true},
        {"idioma", "auto", true},
        {"midiDesligados", Json::array(), false},
        {"portaVirtual", false, false},
        {"pad", Json::object(), false},
        {"medir", false, false},
        {"medirMarcado", false, false},
        {"medirId", "", false},
        {"tecladoTela", true, false},
        {"tecladoAltura", Json(), false},
        {"tecladoTecla", Json(), false},
        {"tecladoInicio", Json(), false},
        {"ccMap", Json::object(), false},
    };
    // A key added to the table without a row here stops the test before the loop can index past
    // either list.
    ASSERT_EQ(std::size(casos), Configuracao::tabela().size());
    const Configuracao cfg;
    std::vector<std::string> fresco;
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(std::string(Configuracao::tabela()[i].nome), c.chave);
        EXPECT_EQ(cfg.valor(c.chave), c.padrao);
        // A key with desdeInicio false still reads its default through valor, but takes no place
        // in the map until something sets it.
        EXPECT_EQ(cfg.contem(c.chave), c.desdeInicio);
        if (c.desdeInicio) fresco.push_back(c.chave);
    }
    std::vector<std::string> chaves;
    // The order of the map is part of the check, as it is the order in which the keys are written
    // out.
    for (const auto &[k, v] : cfg.guardado().items()) chaves.push_back(k);
    EXPECT_EQ(chaves, fresco) << "a fresh map holds the keys with a default, in this order";
    EXPECT_THROW(cfg.valor("naoExiste"), std::out_of_range);
    EXPECT_THROW(Configuracao::chave("naoExiste"), std::out_of_range);
}

TEST(Configuracao, ValorGuardadoDeOutroTipoLeOPadrao) {
    struct Caso {
        const char *chave;
        Json guardado;
        Json lido;  // by the key's typed read
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A number for an integer key loses its fraction, 64.9 to 64, and one too large stops at the
    // largest int. Infinity, a boolean or a text that looks like a number is no number at all, and
    // gives the default.
    const Caso casos[] = {
        {"seamless", "sim", true},
        {"seamless", false, false},
        {"pedalInvertido", 1, false},
        {"poly", "64", 128},
        {"poly", 64.9, 64},
        {"poly", 1e300, std::numeric_limits<int>::max()},
        {"poly", nullptr, 128},
        {"velFixa", true, 100},
        {"velSuave", inf, 0},
        {"tecladoAltura", "alto", 0},
        {"tecladoAltura", 300.5, 300.5},
        {"cc7", 7, "canal"},
        {"cc7", "master", "master"},
        {"idioma", Json::array({"pt"}), "auto"},
        {"midiOutDev", false, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.chave + (" = " + c.guardado.dump()));
        Configuracao cfg;
        cfg.restaurar({{c.chave, c.guardado}});
        // Each key is read through the method of its own type. The rows have no list or map, so
        // the default branch only meets texts.
        switch (Configuracao::chave(c.chave).tipo) {
        case TipoCfg::booleano: EXPECT_EQ(Json(cfg.booleano(c.chave)), c.lido); break;
        case TipoCfg::inteiro: EXPECT_EQ(Json(cfg.inteiro(c.chave)), c.lido); break;
        case TipoCfg::numero: EXPECT_EQ(Json(cfg.numero(c.chave)), c.lido); break;
        default: EXPECT_EQ(Json(cfg.texto(c.chave)), c.lido); break;
        }
        EXPECT_EQ(cfg.valor(c.chave), c.guardado) << "kept as stored";
    }
}

TEST(Configuracao, OsSettersSeguramOValorNaFaixa) {
    struct Caso {
        const char *chave;
        Json dado;
        Json guardado;  // null: nothing changes
    };
    // Numbers out of range move to the nearest end and fractions are cut, 96.7 to 96. A value of
    // the wrong type, or a text outside the key's options such as "outro" for cc7, is refused
    // without an exception.
    const Caso casos[] = {
        {"poly", 2, 4},
        {"poly", 1000, 256},
        {"poly", 192, 192},
        {"poly", 96.7, 96},
        {"curvaVel", -1, 0},
        {"curvaVel", 9, 3},
        {"velFixa", 0, 1},
        {"velFixa", 200, 127},
        {"velSuave", -5, 0},
        {"velSuave", 300, 127},
        {"velForte", -1, 0},
        {"velForte", 200, 127},
        {"buffer", 1, 32},
        {"buffer", 100000, 4096},
        {"tecladoAltura", 405.5, 405.5},
        {"cc7", "ignorar", "ignorar"},
        {"cc7", "outro", nullptr},
        {"poly", "192", nullptr},
        {"seamless", 0, nullptr},
        {"midiOutDev", 3, nullptr},
        {"favoritos", "f:a", nullptr},
        {"pad", Json::array(), nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.chave + (" = " + c.dado.dump()));
        Contada t;
        // Taken before the call, so that a refused row can be compared with what the key read
        // until then.
        const Json antes = t.cfg.valor(c.chave);
        t.cfg.definir(c.chave, c.dado);
        EXPECT_EQ(t.cfg.valor(c.chave), c.guardado.is_null() ? antes : c.guardado);
    }
    // Every key the table holds to a range has a row past each of its ends.
    const auto temCaso = [&](const ChaveCfg &k, auto fora) {
        return std::any_of(std::begin(casos), std::end(casos), [&](const Caso &c) {
            return c.chave == std::string_view(k.nome) && c.dado.is_number() && fora(c.dado.get<double>());
        });
    };
    for (const ChaveCfg &k : Configuracao::tabela()) {
        SCOPED_TRACE(k.nome);
        // An infinite limit means that this side is open and needs no row. For poly, 2 lies below
        // its minimum of 4 and 1000 above its maximum of 256; a row exactly on the limit would not
        // count.
        EXPECT_TRUE(!std::isfinite(k.minimo) || temCaso(k, [&](double v) { return v < k.minimo; }));
        EXPECT_TRUE(!std::isfinite(k.maximo) || temCaso(k, [&](double v) { return v > k.maximo; }));
    }
    Contada t;
    // Clamping cannot bring NaN into a range, so numbers that are not finite are refused. The key
    // has no entry at the start, which makes contem enough to show that nothing was written.
    t.cfg.definirNumero("tecladoTecla", std::nan(""));
    t.cfg.definirNumero("tecladoTecla", std::numeric_limits<double>::infinity());
    EXPECT_FALSE(t.cfg.contem("tecladoTecla"));
    EXPECT_EQ(t.salvos, 0) << "a value the key cannot take is not stored";
    // The typed setters are stricter than definir: a method that does not fit the key's type
    // throws, where definir with an unfitting value leaves the map alone.
    EXPECT_THROW(t.cfg.definirBool("poly", true), std::invalid_argument);
    EXPECT_THROW(t.cfg.definirInt("naoExiste", 1), std::out_of_range);
}

// Every key once through its setter: each change is stored once, and only
// the voice limit goes to the engine.
TEST(Configuracao, UmSetterGuardaEAvisaOMotorSoQuandoPrecisa) {
    // The language belongs to the whole process and the idioma row changes it, so it is kept here
    // and put back at the end for the tests that follow.
    const std::string idiomaAntes = Idioma::atual().valor();
    for (const ChaveCfg &c : Configuracao::tabela()) {
        SCOPED_TRACE(c.nome);
        Json novo;
        switch (c.tipo) {
        // Each branch must pick a value unlike the one the key already reads, since an equal one
        // would neither save nor signal and the counts below would stay at zero.
        case TipoCfg::booleano: novo = !(c.padrao.is_boolean() && c.padrao.get<bool>()); break;
        case TipoCfg::inteiro:
            // One above the default, held to the range: velFixa goes from 100 to 101. A missing
            // default counts as 0. The casts need both limits of an integer key to be finite.
            novo = std::clamp(inteiroDe(c.padrao).value_or(0) + 1, int(c.minimo), int(c.maximo));
            break;
        case TipoCfg::numero: novo = 12.5; break;
        case TipoCfg::texto: novo = c.opcoes.empty() ? "en" : c.opcoes.back(); break;
        // The element has to be of the kind the list accepts, an object for a list of maps and a
        // text otherwise, or it would not come back unchanged.
        case TipoCfg::lista: novo = Json::array({c.elemento == TipoCfg::mapa ? Json::object() : Json("x")}); break;
        case TipoCfg::mapa: novo = Json{{"a", 1}}; break;
        }
        Contada t;
        int sinais = 0;
        QObject contexto;
        t.cfg.mudou(c.nome).observar(&contexto, [&] { ++sinais; });
        t.cfg.definir(c.nome, novo);
        EXPECT_EQ(t.cfg.valor(c.nome), novo);
        EXPECT_EQ(t.salvos, 1);
        // The voice limit is the case that calls the engine; for the other listeners the counter
        // must stay at zero.
        EXPECT_EQ(t.motor, c.ouvinte == OuvinteCfg::motor ? 1 : 0);
        EXPECT_EQ(sinais, 1);
        t.cfg.definir(c.nome, novo, false);
        EXPECT_EQ(t.salvos, 1) << "salvar = false leaves the store to a later call";
        EXPECT_EQ(sinais, 1) << "an equal value is no change";
    }
    EXPECT_EQ(Idioma::atual().valor(), "en") << "the language heard of its change";
    Idioma::definir(std::string_view(idiomaAntes));
}

TEST(Configuracao, ApagarTiraAChaveEAvisa) {
    Contada t;
    int sinais = 0;
    QObject contexto;
    t.cfg.mudou("medirId").observar(&contexto, [&] { ++sinais; });
    t.cfg.definirBool("medir", false, false);
    // Both setters pass false for saving, so the single save counted below comes from apagar. The
    // two signals are this change and the removal.
    t.cfg.definirTexto("medirId", "id", false);
    t.cfg.apagar("medirId");
    EXPECT_FALSE(t.cfg.contem("medirId"));
    EXPECT_EQ(t.cfg.texto("medirId"), "");
    EXPECT_EQ(sinais, 2);
    EXPECT_EQ(t.salvos, 1);
}

// What an earlier version stored reads into the same map, key for key and
// in the same order, and is stored again as it was read.
TEST(Configuracao, UmArquivoDeAntesLeIgual) {
    // Mixes what an old file may hold: an unknown key, list elements of the wrong kind, a curvaVel
    // stored as text, and a ccMap in the older form, with the controller number as key.
    const Json guardado = Json::parse(
        R"({"poly":64,"deOutraVersao":[1],"tecladoAltura":300,"midiDesligados":["usb:a",3],)"
        R"("mapa":[{"alvo":"synth.res","cc":20,"ch":0},5],"pad":{"on":true,"tom":2},"ccMap":{"74":"piano.cutoff","x":"rev.mix"},)"
        R"("bleConhecidos":{"ble:1":"FP-30"},"curvaVel":"leve"})");
    Contada t;
    int sinaisMapa = 0;
    QObject contexto;
    t.cfg.mudou("mapa").observar(&contexto, [&] { ++sinaisMapa; });
    EXPECT_TRUE(t.cfg.restaurar(guardado)) << "the 5 and the 3 were left out";
    // Keys with a default come first, in table order, and the rest follow in the order of the
    // file. The ccMap entry "74" moves into mapa as controller 74 on channel 0, "x" is dropped
    // because it is no number, and ccMap is left empty.
    EXPECT_EQ(t.cfg.guardado().dump(),
              R"({"seamless":true,"curvaVel":"leve","pedalInvertido":false,"programChange":true,"androidBaixa":true,)"
              R"("poly":64,"buffer":256,"bluetooth":false,"bleConhecidos":{"ble:1":"FP-30"},)"
              R"("mapa":[{"alvo":"synth.res","cc":20,"ch":0},{"alvo":"piano.cutoff","cc":74,"ch":0}],)"
              R"("cc7":"canal","pickup":false,"meioPedal":true,"velSuave":0,"velForte":0,"velFixa":100,)"
              R"("clockIn":true,"midiOut":true,"midiOutDev":"","favoritos":[],"idioma":"auto",)"
              R"("deOutraVersao":[1],"tecladoAltura":300,"midiDesligados":["usb:a"],"pad":{"on":true,"tom":2},)"
              R"("ccMap":{}})");
    // Filling mapa from the file and adding the ccMap entry to it must count as one change, so
    // observers never see a half-built list.
    EXPECT_EQ(sinaisMapa, 1);
    EXPECT_EQ(t.cfg.inteiro("curvaVel"), 1);
    EXPECT_EQ(t.salvos, 0) << "reading stores nothing";
    EXPECT_EQ(t.motor, 0);

    const Json lido = t.cfg.guardado();
    // The migration has to be repeatable: with ccMap now empty, a second reading adds nothing to
    // mapa, reports nothing left out and sends no further signal.
    EXPECT_FALSE(t.cfg.restaurar(lido)) << "what was read reads again whole";
    EXPECT_EQ(t.cfg.guardado(), lido);
    EXPECT_EQ(sinaisMapa, 1);

    for (const char *danificado : {"[1,2]", "null", "\"cfg\""}) {
        SCOPED_TRACE(danificado);
        Configuracao cfg;
        // A root that is not an object counts as a loss, so restaurar returns true and the
        // defaults stand.
        EXPECT_TRUE(cfg.restaurar(Json::parse(danificado)));
        Json esperado = Configuracao::padroes();
        // This key is not among the defaults, yet restoring leaves an empty list in its place.
        esperado["midiDesligados"] = Json::array();
        EXPECT_EQ(cfg.guardado(), esperado);
    }
}

}  // namespace
}  // namespace nucleo
