/*
 * Tests how Estado stores and restores its state through a preferences store. The first fixture
 * uses a store in memory and a clock moved by hand: a test puts texts in the store or changes
 * estado, and often opens a second Estado on the same store to see what comes back. The store is
 * attached before the restore, and damaged texts are copied to backup keys. The later tests put
 * EscritorPreferencias and its worker thread between the state and a test disk that can be held,
 * slowed or made to fail.
 */
#include "apoio.h"
#include "cfg_guardada.h"
#include "disco_preferencias.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/servicos/escritor_preferencias.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"

#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace nucleo {

using apoio::PreferenciasMemoria;
using Refs = std::array<std::string, 5>;

namespace {

struct Salvo : ::testing::Test {
    // The restore is left to the tests, so that they can put their own texts in the store first.
    Salvo() { estado.definirPreferencias(&prefs); }
    // The language is set for the whole process, so a test that changes it must not leave it for
    // the next one.
    ~Salvo() override { Idioma::definir(std::string_view("pt")); }

    // A second run reading what this one stored.
    std::unique_ptr<Estado> reaberto() {
        auto e = std::make_unique<Estado>();
        e->definirPreferencias(&prefs);
        // Overwritten by each reopening, so it holds the references of the latest one. The new
        // state sees only what has already been written.
        refsReabertas = e->restaurarSalvo();
        return e;
    }

    // Declared before estado, which is given a pointer to it, so the store is destroyed last.
    PreferenciasMemoria prefs;
    apoio::RelogioFalso relogio{0};
    Estado estado{relogio};
    Refs refsReabertas;
};

}  // namespace

TEST_F(Salvo, APrimeiraExecucaoComecaDosPadroes) {
    const Refs refs = estado.restaurarSalvo();
    EXPECT_EQ(refs, (Refs{"f:sal4", "f:strings", "", "", ""}));
    Json esperada = Configuracao::padroes();
    ASSERT_EQ(esperada.size(), 21u);
    // The restored configuration differs from the defaults in this list alone.
    esperada["midiDesligados"] = Json::array();
    EXPECT_EQ(estado.cfg.guardado(), esperada);
    EXPECT_EQ(estado.presets.size(), 16u);
    EXPECT_TRUE(estado.setlist.empty());
    for (const auto &s : estado.setups) EXPECT_FALSE(s.has_value());
    EXPECT_EQ(estado.presetAtual.valor(), "f01");
    EXPECT_EQ(estado.v("piano.reson"), 45);
    EXPECT_EQ(estado.contadorCfg.valor(), 1);
    EXPECT_TRUE(prefs.gravacoes.empty()) << "restoring writes nothing";
}

TEST_F(Salvo, TudoVaiEVoltaIgual) {
    estado.restaurarSalvo();
    estado.cfg.definirInt("poly", 64, false);
    Json mapa = estado.cfg.valor("mapa");
    mapa.push_back(Json{{"alvo", "piano.level"}, {"cc", 7}, {"ch", 1}, {"chA", 1}});
    estado.cfg.definirLista("mapa", mapa, false);
    estado.cfg.definirNumero("tecladoAltura", 0.35);

    Preset meu;
    meu.id = "uabc";
    meu.nome = "BALADA";
    meu.params = {{"rev.mix", 31.5}};
    meu.midiOut = {{{"ch", 2}, {"pc", 9}}};
    estado.presets.push_back(meu);
    // A factory program is not stored itself; its notes travel in the extrasFabrica text.
    estado.presets[2].notas = "Dm · intro";
    estado.setlist = {"uabc", "f03"};
    Preset setup = meu;
    setup.id = "s3";
    setup.nome = "SETUP 03";
    estado.setups[2] = setup;
    estado._salvarPresets();

    estado.set("master.volume", -7.25);
    estado.set("synth.cutoff", 1234.5678);
    estado.slot(nucleo::slotSynthB) = SlotInfo{"u:x#0:3", "X", "", false, 0, std::nullopt};
    estado.presetAtual = "uabc";
    estado.salvarAgora();

    const Json ultimo = Json::parse(prefs.dados.at("ultimo"));
    EXPECT_EQ(apoio::chavesDe(ultimo),
              (std::vector<std::string>{"v", "params", "piano", "sample", "camadaA", "camadaB", "orgao", "preset"}));

    auto e = reaberto();
    EXPECT_EQ(e->cfg.guardado(), estado.cfg.guardado());
    ASSERT_EQ(e->presets.size(), 17u);
    EXPECT_EQ(e->presets.back().toJson(), meu.toJson());
    EXPECT_EQ(e->presets[2].notas, "Dm · intro");
    EXPECT_EQ(e->setlist, estado.setlist);
    ASSERT_TRUE(e->setups[2]);
    EXPECT_EQ(e->setups[2]->toJson(), setup.toJson());
    EXPECT_EQ(e->capturar(), estado.capturar());
    EXPECT_EQ(e->v("synth.cutoff"), 1234.5678);
    EXPECT_EQ(refsReabertas, (Refs{"", "", "", "u:x#0:3", ""}));
    EXPECT_EQ(e->presetAtual.valor(), "uabc");
}

TEST_F(Salvo, EntradasDanificadasSaoPuladasEOTextoGuardado) {
    // These texts mix good and bad entries, so the checks can tell a skipped entry from a rejected
    // text.
    const std::string presetsTexto =
        R"([{"id":"u1","nome":"UM","params":{}},{"id":2,"nome":"RUIM"},"lixo",{"id":"u3","nome":"TRES","params":{"rev.mix":9}}])";
    const std::string setupsTexto =
        R"([{"id":"s1","nome":"A","params":{}},{"id":"s2","params":{}},{"id":"s3","nome":"C","params":{}},null])";
    const std::string cfgTexto =
        R"({"poly":"muitas","mapa":[{"alvo":"rev.mix","cc":1,"ch":0},7,{"alvo":"x","cc":2,"ch":0}],"favoritos":"f:sal4","bleConhecidos":{"aa":"KB"}})";
    prefs.dados = {
        {"presets", presetsTexto},
        {"setups", setupsTexto},
        {"cfg", cfgTexto},
        {"setlist", "[\"u3\", 4, \"sumiu\", \"u1\""},  // not even JSON
        {"extrasFabrica", R"({"f01":{"notas":"ok"},"f02":{"notas":5},"f03":{"midiOut":[{"pc":3}]}})"},
        {"ultimo", R"({"v":2,"params":{"rev.mix":12,"piano.level":"x"},"piano":7,"sample":"f:gm#0:1","preset":"u3"})"}};
    const Refs refs = estado.restaurarSalvo();

    // Sixteen factory programs plus u1 and u3, the two readable ones of four.
    ASSERT_EQ(estado.presets.size(), 18u);
    EXPECT_EQ(estado.presets[16].id, "u1");
    EXPECT_EQ(estado.presets[17].id, "u3");
    // A text that does not parse gives nothing, even though u3 and u1 exist.
    EXPECT_TRUE(estado.setlist.empty());
    EXPECT_TRUE(estado.setups[0] && estado.setups[2]);
    // Setups go by place: the unreadable second one leaves a hole and the third does not move up.
    EXPECT_FALSE(estado.setups[1]);
    // Only the bare 7 goes; the entry with the target x stays.
    EXPECT_EQ(estado.cfg.valor("mapa").size(), 2u);
    EXPECT_EQ(estado.cfg.valor("favoritos"), Json::array());
    EXPECT_EQ(estado.cfg.valor("bleConhecidos"), Json({{"aa", "KB"}}));
    EXPECT_EQ(estado.cfg.inteiro("poly"), 128);
    EXPECT_EQ(estado.presets[0].notas, "ok");
    EXPECT_EQ(estado.presets[1].notas, "");
    EXPECT_EQ(estado.presets[2].bytesMidiOut(), (std::vector<std::vector<std::uint8_t>>{{0xC0, 3}}));
    EXPECT_EQ(estado.v("rev.mix"), 12);
    EXPECT_EQ(refs, (Refs{"f:sal4", "f:gm#0:1", "", "", ""}));
    EXPECT_EQ(estado.presetAtual.valor(), "u3");

    EXPECT_EQ(prefs.dados.at("presets.backup"), presetsTexto);
    EXPECT_EQ(prefs.dados.at("setups.backup"), setupsTexto);
    EXPECT_EQ(prefs.dados.at("cfg.backup"), cfgTexto);
    for (const char *k : {"setlist.backup", "extrasFabrica.backup", "ultimo.backup"})
        EXPECT_TRUE(prefs.dados.count(k)) << k;
    // The map counts writes by key, so six keys mean the six backups and no rewritten original.
    EXPECT_EQ(prefs.gravacoes.size(), 6u) << "only backups were written";
}

TEST_F(Salvo, AConfiguracaoSeJuntaAosPadroesEMigraOMapaAntigoDeControladores) {
    // The old ccMap pairs a controller number with a target. The key x is no number and is
    // dropped, and the value 5 is turned into text.
    prefs.dados["cfg"] = R"({"poly":64,"deOutraVersao":[1],"ccMap":{"74":"piano.cutoff","x":"rev.mix","7":5}})";
    estado.restaurarSalvo();
    EXPECT_EQ(estado.cfg.inteiro("poly"), 64);
    // A key without a default of its own is kept, so the next save does not lose it.
    EXPECT_EQ(estado.cfg.guardado()["deOutraVersao"], Json({1}));
    EXPECT_EQ(estado.cfg.texto("cc7"), "canal");
    EXPECT_EQ(estado.cfg.valor("mapa"),
              Json::parse(R"([{"alvo":"piano.cutoff","cc":74,"ch":0},{"alvo":"5","cc":7,"ch":0}])"));
    // Emptied once moved over, otherwise each start could add the same entries again.
    EXPECT_EQ(estado.cfg.valor("ccMap"), Json::object());
    EXPECT_FALSE(prefs.dados.count("cfg.backup"));

    estado.salvarCfg();
    auto e = reaberto();
    EXPECT_EQ(e->cfg.valor("mapa").size(), 2u) << "a second restore adds nothing";
}

TEST_F(Salvo, LeiturasTipadasDaConfiguracao) {
    struct Caso {
        Json valor;
        int poly;
        int bloco;
    };
    // The same value goes into both keys. poly is only cut to an int, while the block size is also
    // held between 32 and 4096, so -5 stays -5 for one and gives 32 for the other. Text and null
    // give the defaults, 128 and 256.
    const Caso casos[] = {
        {64, 64, 64}, {"64", 128, 256},    {1e300, std::numeric_limits<int>::max(), 4096},
        {-5, -5, 32}, {nullptr, 128, 256}, {7.9, 7, 32},
    };
    for (const auto &c : casos) {
        apoio::cfgGuardada(estado.cfg, {{"poly", c.valor}, {"buffer", c.valor}});
        EXPECT_EQ(estado.cfg.inteiro("poly"), c.poly) << c.valor;
        EXPECT_EQ(estado.blocoAudio(), c.bloco) << c.valor;
    }
    apoio::cfgGuardada(estado.cfg, {{"seamless", "sim"}});
    EXPECT_TRUE(estado.cfg.booleano("seamless"));
    estado.cfg.definirBool("seamless", false, false);
    EXPECT_FALSE(estado.cfg.booleano("seamless"));
    apoio::cfgGuardada(estado.cfg, {{"idioma", 3}});
    EXPECT_EQ(estado.cfg.texto("idioma"), "auto");
}

TEST_F(Salvo, ProgramaAtualDesconhecidoVoltaAoF01EContaComoEditado) {
    // Parameters and references match f01, so once both instruments are in their slots nothing
    // differs.
    prefs.dados["ultimo"] =
        R"({"v":2,"params":{"piano.reson":45},"piano":"f:sal4","sample":"f:strings","preset":"u-apagado"})";
    estado.restaurarSalvo();
    EXPECT_EQ(estado.presetAtual.valor(), "f01");
    EXPECT_TRUE(estado.editado.valor()) << "the slots are not loaded yet";
    estado.slot(nucleo::slotPiano) = SlotInfo{"f:sal4", "", "", false, 0, std::nullopt};
    estado.slot(nucleo::slotSample) = SlotInfo{"f:strings", "", "", false, 0, std::nullopt};
    estado._conferir();
    EXPECT_FALSE(estado.editado.valor());
}

TEST_F(Salvo, RegistrosAntigosRecebemARessonanciaDoPrograma) {
    // The record has no v, which makes it an old one. The resonance it lacks comes from its
    // program f02, the tone of -1 becomes a lid of 1, and the stored 3000 is dropped rather than
    // restored.
    prefs.dados["ultimo"] = R"({"params":{"piano.tone":-1,"piano.lidcut1":3000},"preset":"f02"})";
    estado.restaurarSalvo();
    EXPECT_EQ(estado.v("piano.reson"), 35);
    EXPECT_EQ(estado.v("piano.lid"), 1);
    EXPECT_EQ(estado.v("piano.lidcut1"), 2000);
}

TEST_F(Salvo, SalvamentosSaoAgrupadosEGravadosAoSair) {
    const auto atraso = Estado::atrasoSalvar.count();
    // Four changes, each one tick before the previous save would run, so each restarts the wait.
    // The last value is 33.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) relogio.avancar(atraso - 1);
        estado.set("rev.mix", 30 + i);
    }
    relogio.avancar(atraso - 1);
    EXPECT_EQ(prefs.gravacoes["ultimo"], 0) << "each change waits the whole delay again";
    EXPECT_TRUE(estado.salvamentoPendente());
    relogio.avancar(1);
    EXPECT_EQ(prefs.gravacoes["ultimo"], 1);
    EXPECT_EQ(Json::parse(prefs.dados["ultimo"])["params"]["rev.mix"], 33);
    EXPECT_FALSE(estado.salvamentoPendente());
    relogio.avancar(10 * atraso);
    EXPECT_EQ(prefs.gravacoes["ultimo"], 1) << "one save for the burst";

    estado.set("rev.mix", 50);
    estado.set("fx1.on", 1, false);
    EXPECT_TRUE(estado.salvamentoPendente());
    // Leaving writes what is pending without waiting for the clock, and asks the store to sync
    // once.
    estado.encerrar();
    EXPECT_EQ(prefs.gravacoes["ultimo"], 2);
    EXPECT_EQ(Json::parse(prefs.dados["ultimo"])["params"]["rev.mix"], 50);
    EXPECT_EQ(prefs.sincronizacoes, 1);
    EXPECT_FALSE(estado.salvamentoPendente());
    estado.encerrar();
    EXPECT_EQ(prefs.gravacoes["ultimo"], 2) << "nothing pending, nothing written";
}

TEST_F(Salvo, TextoIlegivelNuncaImpedeUmSalvamento) {
    Preset p;
    p.id = "u1";
    // The bytes 0xff and 0xfe never occur in UTF-8, and a strict JSON writer would refuse them.
    // Only the first three letters are compared below, so the test does not fix what stands in
    // their place.
    p.nome = std::string("BAD\xff\xfe");
    estado.presets.push_back(p);
    estado._salvarPresets();
    EXPECT_EQ(Json::parse(prefs.dados.at("presets"))[0]["nome"].get<std::string>().substr(0, 3), "BAD");
}

// Each damaged start keeps its own copy: the next one must not overwrite it.
TEST_F(Salvo, CadaTextoDanificadoGanhaSuaCopia) {
    // The first text is cut short and does not parse; the second parses but holds a bad value.
    // Both count as damage.
    const std::string primeiro = R"([{"id":"u1","nome":"UM","params":{}},{"id":"u2")";
    const std::string segundo = R"([{"id":"u1","nome":"UM","params":{"rev.mix":"x"}}])";
    prefs.dados["presets"] = primeiro;
    estado.restaurarSalvo();
    EXPECT_EQ(estado.copiasDanificadas, std::vector<std::string>{"presets.backup"});
    prefs.dados["presets"] = segundo;
    auto e = reaberto();
    EXPECT_EQ(e->copiasDanificadas, std::vector<std::string>{"presets.backup.2"});
    e = reaberto();  // the same damage read again is not copied twice
    EXPECT_EQ(e->copiasDanificadas, std::vector<std::string>{"presets.backup.2"});
    EXPECT_EQ(prefs.dados.at("presets.backup"), primeiro);
    EXPECT_EQ(prefs.dados.at("presets.backup.2"), segundo);
    EXPECT_FALSE(prefs.dados.count("presets.backup.3"));
    prefs.dados["presets"] = "[]";
    EXPECT_TRUE(reaberto()->copiasDanificadas.empty());
}

// Programs no id could reach (a twin, a factory id, a setup's id) get fresh
// ids that keep their places in the setlist; setups are found by their place.
TEST_F(Salvo, IdsRepetidosGanhamIdsNovosNosMesmosLugares) {
    // Two programs share u1, one takes the id of a factory program and one that of a setup.
    prefs.dados["presets"] = R"([{"id":"u1","nome":"A","params":{}},{"id":"u1","nome":"B","params":{}},)"
                             R"({"id":"f03","nome":"C","params":{}},{"id":"s2","nome":"D","params":{}}])";
    prefs.dados["setlist"] = R"(["f03","u1","s2"])";
    prefs.dados["setups"] = R"([{"id":"s9","nome":"LUGAR 1","params":{}}])";
    prefs.dados["ultimo"] = R"({"v":2,"params":{},"preset":"s1"})";
    estado.restaurarSalvo();

    ASSERT_EQ(estado.presets.size(), 20u);
    std::vector<std::string> nomes;
    for (const std::string &id : estado.setlist) nomes.push_back(estado.preset(id)->nome);
    // An id in the setlist that stood for several programs is replaced by all of them in place:
    // f03 gives the factory program and C, u1 gives A and B. s2 gives D under its new id.
    EXPECT_EQ(nomes, (std::vector<std::string>{"REED EP TREM", "C", "A", "B", "D"}));
    for (std::size_t i = 16; i < 20; ++i) {
        const Preset &p = estado.presets[i];
        // Compares addresses, so each id must lead to its own record and not to a twin.
        EXPECT_EQ(estado.preset(p.id), &p) << p.nome;
        EXPECT_FALSE(Estado::indiceSetup(p.id)) << p.nome;
    }
    ASSERT_TRUE(estado.preset("s1"));
    EXPECT_EQ(estado.preset("s1")->nome, "LUGAR 1");
    EXPECT_EQ(estado.presetAtual.valor(), "s1");

    // Copied before the deletion, which would leave a reference into the list invalid.
    const std::string b = estado.presets[17].id;
    estado.apagarPreset(b);
    EXPECT_EQ(estado.presets.size(), 19u);
    EXPECT_EQ(estado.preset("u1")->nome, "A");

    // The fresh ids were stored: the next start finds the same ones.
    auto e = reaberto();
    EXPECT_EQ(e->setlist, estado.setlist);
    EXPECT_EQ(e->presets.size(), 19u);
}

// Programs that could not be read may come back: until then (or until the
// player changes it) the setlist is stored as it was.
TEST_F(Salvo, SetlistGuardadaAteOsProgramasVoltarem) {
    const std::string inteiro = R"([{"id":"u1","nome":"A","params":{}},{"id":"u2","nome":"B","params":{}}])";
    // Forty characters end inside the second program, so the whole text fails and u1 is lost along
    // with u2.
    prefs.dados["presets"] = inteiro.substr(0, 40);  // cut short
    prefs.dados["setlist"] = R"(["u2","f05","u1"])";
    estado.restaurarSalvo();
    // The working list holds just the programs that exist now, while the stored one stays
    // complete.
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{"f05"}));
    estado.definirNotas("f05", "solo");  // any save of the programs
    EXPECT_EQ(prefs.dados.at("setlist"), R"(["u2","f05","u1"])");

    prefs.dados["presets"] = inteiro;  // mended
    auto e = reaberto();
    EXPECT_EQ(e->setlist, (std::vector<std::string>{"u2", "f05", "u1"}));

    prefs.dados["presets"] = "[";
    e = reaberto();
    e->naSetlist("f07", true);  // the player's own change wins
    // The stored text is now built from the working list, so u2 and u1 are gone from it.
    EXPECT_EQ(prefs.dados.at("setlist"), R"(["f05","f07"])");
    prefs.dados["presets"] = "[]";
    e = reaberto();
    e->definirNotas("f05", "x");
    EXPECT_EQ(prefs.dados.at("setlist"), R"(["f05","f07"])") << "no damage, nothing held";
}

TEST_F(Salvo, DefinirIdiomaGuardaAplicaESalva) {
    estado.definirIdioma("es");
    EXPECT_EQ(Idioma::atual().valor(), "es");
    EXPECT_EQ(Json::parse(prefs.dados.at("cfg"))["idioma"], "es");
    EXPECT_EQ(estado.contadorCfg.valor(), 1);
}

// A save of the programs is one hand-over, in the stored order: the store
// never sees its programs without their setlist.
TEST_F(Salvo, OsProgramasVaoAoArmazemNumaSoEntrega) {
    estado.restaurarSalvo();
    const std::vector<std::string> programas = {"presets", "setlist", "setups", "extrasFabrica"};
    const std::string id = estado.salvarComo("A", true).id;
    estado.naSetlist("f02", true);
    estado.apagarPreset(id);
    // One batch each for the save, the setlist change and the deletion; the restore adds none.
    ASSERT_EQ(prefs.lotes.size(), 3u);
    for (const auto &lote : prefs.lotes) EXPECT_EQ(lote, programas);
}

// One damaged byte in a group's header or a key's name hides the programs
// under a name nothing reads: the whole store is kept aside and told.
TEST_F(Salvo, NomeDanificadoGuardaOArmazemInteiro) {
    const std::string programas = R"([{"id":"u1","nome":"MEU","params":{}}])";
    struct Caso {
        const char *nome;
        std::map<std::string, std::string> dados;
        bool danificado;
    };
    // Damage means here that the names hide the programs: a prefix on each key or one wrong
    // letter. A store with the app's own keys and one odd name is not damaged, and neither is one
    // with a misspelt key next to a readable presets.
    const Caso casos[] = {
        {"cabeçalho", {{"Genera/presets", programas}, {"Genera/setlist", R"(["u1"])"}, {"Genera/cfg", "{}"}}, true},
        {"nome da chave", {{"presetz", programas}, {"setlist", R"(["u1"])"}, {"cfg", "{}"}}, true},
        {"só nomes do app",
         {{"cfg", "{}"},
          {"ultimo", "{}"},
          {"edicoes", "{}"},
          {"medicao/endereco", "http://x"},
          {"cfg.backup.2", "{"},
          {"estranha", ""}},
         false},
        {"com programas", {{"presets", programas}, {"presetz", programas}}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        prefs.dados = c.dados;
        auto e = reaberto();
        if (!c.danificado) {
            EXPECT_TRUE(e->copiasDanificadas.empty());
            continue;
        }
        EXPECT_EQ(e->copiasDanificadas, std::vector<std::string>{"arquivo.backup"});
        Json guardado = Json::object();
        for (const auto &[chave, texto] : c.dados) guardado[chave] = texto;
        EXPECT_EQ(Json::parse(prefs.dados.at("arquivo.backup")), guardado);
        EXPECT_EQ(reaberto()->copiasDanificadas, std::vector<std::string>{"arquivo.backup"}) << "kept once";
    }
}

namespace {

// The state over the real worker writer and a disk it can hold, slow or fail.
struct SalvoNoDisco : ::testing::Test {
    SalvoNoDisco() { estado.definirPreferencias(&escritor); }

    // The writer gets its own copy of this object, and the tests steer and read the disk through
    // this one, so the copies have to share their state.
    apoio::DiscoPreferenciasTeste disco;
    // Declared before estado so that the writer outlives the state that points to it.
    EscritorPreferencias escritor{std::make_unique<apoio::DiscoPreferenciasTeste>(disco)};
    Estado estado;
};

}  // namespace

TEST_F(SalvoNoDisco, MilSalvamentosEmRajadaTerminamComOUltimoEmPoucasEscritas) {
    disco.fechar();
    estado.set("rev.mix", 1);
    estado.salvarAgora();
    // Makes sure the worker is already inside its first write, so the 999 rounds below pile up
    // behind it.
    disco.esperarEscrita();
    for (int i = 2; i <= 1000; ++i) {
        // Stays within 1 to 90 and differs from the round before, so each round is a real change;
        // round 1000 gives 10 + 1 = 11.
        estado.set("rev.mix", i % 90 + 1);
        estado.salvarAgora();
        estado.definirNotas("f01", std::to_string(i));
    }
    disco.abrir();
    estado.encerrar();
    EXPECT_EQ(Json::parse(*disco.valor("ultimo"))["params"]["rev.mix"], 11);
    EXPECT_EQ(Json::parse(*disco.valor("extrasFabrica"))["f01"]["notas"], "1000");
    // The held write and one more for all that gathered meanwhile.
    EXPECT_LE(disco.escritas(), 2);
}

// Each change makes only its own program's text again, yet the stored list
// is always what the whole list gives, also when the changes come faster
// than the worker writes them.
TEST_F(SalvoNoDisco, CadaMudancaGuardaAListaInteira) {
    // Builds the expected list from nothing each time, in list order and without the factory
    // programs. It reads through a const view, so the check itself changes nothing.
    const auto usuario = [this] {
        Json r = Json::array();
        for (const Preset &p : std::as_const(estado.presets))
            if (!p.fabrica) r.push_back(p.toJson());
        return r;
    };
    const std::string a = estado.salvarComo("A").id, b = estado.salvarComo("B").id, c = estado.salvarComo("C").id;
    const auto lugar = [this](const std::string &id) {
        const auto &lista = std::as_const(estado.presets);
        return std::size_t(std::find_if(lista.begin(), lista.end(), [&](const Preset &p) { return p.id == id; }) -
                           lista.begin());
    };
    struct Caso {
        const char *nome;
        std::function<void()> mudar;
    };
    // The cases build on each other: b is overwritten before it is deleted, and the later ones
    // start from the list without it.
    const Caso casos[] = {
        {"sobrescrever",
         [&] {
             estado.set("rev.mix", 33);
             estado.sobrescrever(b);
         }},
        {"renomear", [&] { estado.renomear(a, "novo"); }},
        {"notas e MIDI OUT",
         [&] {
             estado.definirNotas(c, "Dm");
             estado.definirMidiOut(c, {{{"ch", 2}, {"pc", 5}}});
         }},
        {"notas de fábrica", [&] { estado.definirNotas("f01", "fab"); }},
        {"apagar", [&] { estado.apagarPreset(b); }},
        {"mudado de fora",
         [&] {
             // Changed past the setters, so the save must notice by itself that this program's
             // text is old.
             estado.presets[lugar(c)].nome = "DE FORA";
             estado._salvarPresets();
         }},
        {"renomear depois", [&] { estado.renomear(c, "outro"); }},
        {"um depois do outro",
         [&] {
             // Odd rounds rename a and even rounds c, so they end as R19 and R18.
             for (int i = 0; i < 20; ++i) estado.renomear(i % 2 ? a : c, "R" + std::to_string(i));
         }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        k.mudar();
        escritor.sincronizar();
        EXPECT_EQ(Json::parse(*disco.valor("presets")), usuario());
    }
    EXPECT_EQ(Json::parse(*disco.valor("extrasFabrica"))["f01"]["notas"], "fab");
    EXPECT_EQ(estado.preset(a)->nome, "R19");
    EXPECT_EQ(estado.preset(c)->nome, "R18");
}

// However the worker's writes fall among a burst of saves into the setlist,
// each write leaves the disk with the setlist of the programs it holds.
TEST(SalvoEmRajada, CadaEscritaTemOsProgramasComASuaSetlist) {
    apoio::DiscoPreferenciasTeste disco;
    EscritorPreferencias escritor(std::make_unique<apoio::DiscoPreferenciasTeste>(disco), std::chrono::milliseconds(0));
    Estado estado;
    estado.definirPreferencias(&escritor);
    std::deque<std::string> feitos;
    for (int i = 0; i < 400; ++i) {
        feitos.push_back(estado.salvarComo("P" + std::to_string(i), true).id);
        if (feitos.size() > 8) {
            estado.apagarPreset(feitos.front());
            feitos.pop_front();
        }
    }
    estado.encerrar();
    // Sets, because only membership is compared; programs are objects with an id, setlist entries
    // are plain texts.
    const auto ids = [](const std::string &texto, bool programas) {
        std::set<std::string> r;
        for (const Json &e : Json::parse(texto))
            r.insert(programas ? e["id"].get<std::string>() : e.get<std::string>());
        return r;
    };
    // A write may carry only some keys, so the writes are replayed on top of each other to get the
    // disk as it stood after each one.
    std::map<std::string, std::string> noDisco;
    const auto gravadas = disco.gravadas();
    // With a single write there would be no moment between writes to check.
    ASSERT_GT(gravadas.size(), 1u);
    for (std::size_t i = 0; i < gravadas.size(); ++i) {
        for (const auto &[chave, texto] : gravadas[i]) noDisco[chave] = texto;
        ASSERT_EQ(ids(noDisco.at("presets"), true), ids(noDisco.at("setlist"), false)) << "write " << i;
    }
    EXPECT_EQ(ids(noDisco.at("setlist"), false), std::set<std::string>(feitos.begin(), feitos.end()));
}

TEST_F(SalvoNoDisco, UmSalvamentoEmCursoTerminaAntesDeSairEOLacoNaoEspera) {
    disco.demorar(std::chrono::milliseconds(1000));
    estado.salvarComo("LENTO");
    int voltas = 0;
    QTimer tique;
    QObject::connect(&tique, &QTimer::timeout, [&] { ++voltas; });
    tique.start(1);
    // The timer runs on this thread's event loop, so twenty turns with the write still under way
    // show that saving does not block it.
    EXPECT_TRUE(apoio::rodarAte([&] { return voltas >= 20 && disco.emCurso(); }));
    estado.set("rev.mix", 40);
    // Waits for the slow write and also stores the change made just before.
    estado.encerrar();
    EXPECT_FALSE(disco.emCurso());
    EXPECT_EQ(Json::parse(*disco.valor("presets"))[0]["nome"], "LENTO");
    EXPECT_EQ(Json::parse(*disco.valor("ultimo"))["params"]["rev.mix"], 40);
    for (const auto id : disco.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

// A full disk or a read-only home: the failure is told, the state stays, and
// the next change writes everything again.
TEST_F(SalvoNoDisco, EscritaQueFalhaEhAvisadaEFeitaNaProximaMudanca) {
    disco.falhar(true);
    const Preset novo = estado.salvarComo("NOVO");
    // The write fails on the worker, so the event loop is run here until the state has heard of
    // it.
    ASSERT_TRUE(apoio::rodarAte([&] { return estado.falhasAoGravar.valor() == 1; }));
    EXPECT_EQ(estado.erroAoGravar.valor(), "disco cheio");
    EXPECT_EQ(estado.preset(novo.id)->nome, "NOVO");
    EXPECT_EQ(disco.valor("presets"), std::nullopt);

    disco.falhar(false);
    // Only the configuration is saved, yet the programs that failed before go with it.
    estado.salvarCfg();
    ASSERT_TRUE(apoio::rodarAte([&] { return !estado.erroAoGravar.valor(); }));
    EXPECT_EQ(Json::parse(*disco.valor("presets"))[0]["nome"], "NOVO");
    EXPECT_TRUE(disco.valor("cfg"));
    // A later success clears the error text but not the count.
    EXPECT_EQ(estado.falhasAoGravar.valor(), 1);
}

}  // namespace nucleo
