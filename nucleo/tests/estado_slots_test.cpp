/*
 * Tests how the state puts instruments into its slots, against a fake engine that records its
 * calls and a library whose loads can be held, ended or failed by hand. A request changes what the
 * slot shows at once. When the load ends, the slot gets its label or error, and the engine gets a
 * se_slot call with the instrument's handle. Further tests cover an engine that connects late, a
 * save made during loads, and preloading, which fills the library and leaves the slots alone.
 * Several tests clear the recorded calls after their setup, so that the comparison sees just the
 * step under test.
 */
#include "apoio.h"
#include "biblioteca_teste.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/pad.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nucleo;
using apoio::Chamada;
using apoio::MotorFalso;

namespace {

// Instruments of the test library: a piano of 12 zones and 5 MB with a very
// short release, one with a very long release and a small one.
std::vector<apoio::BibliotecaDeTeste::Instrumento> instrumentos() {
    // The 2'500'000 of Piano A comes out as 5 MB on the slot's label, two bytes a unit. The
    // releases are in seconds, and 0.01 and 8.0 lie outside the limits that the release test
    // expects.
    return {{"a", "Piano A", 12, 0.01, 2'500'000}, {"b", "Piano B", 3, 8.0}, {"c", "Cordas", 1, 0.5}};
}

// Member order matters: estado is declared last, so it is destroyed before the clock it was built
// with and the library it points to.
struct SlotsTeste : ::testing::Test {
    MotorFalso motor;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::PreferenciasMemoria prefs;
    apoio::BibliotecaDeTeste lib{instrumentos()};
    Estado estado{relogio};

    void SetUp() override {
        Idioma::definir(std::string_view("pt"));  // texts as written, whatever ran before
        estado.definirPreferencias(&prefs);
        estado.definirBiblioteca(&lib.b);
        // The library asks the state which references are in use, so that an instrument still
        // playing is not evicted to make room.
        lib.b.referenciasEmUso = [this] { return estado._refsEmUso(); };
        estado.porta().ligar();
    }
    void TearDown() override {
        // Ends whatever loads a test left held, then lets the tasks waiting on them run while the
        // fixture's members still exist.
        for (const char *id : {"a", "b", "c"}) lib.terminar(id);
        apoio::rodarPor(30);
    }

    // Only for a loaded reference: carregado() gives null for one that is not loaded, and this
    // dereferences it unchecked.
    int handle(const std::string &ref) const { return lib.b.carregado(ref)->handle; }
    std::vector<Chamada> slotsNoMotor() const { return motor.de("se_slot"); }
    // Requests the instrument and waits for the task to end. With ajustar, the load counts as a
    // choice of the player: the piano's or sample's release follows the instrument and uso.timbre
    // is called.
    void carregar(int slot, const std::string &ref, bool ajustar = false) {
        apoio::esperar(estado.definirInstrumento(slot, ref, ajustar));
    }
};

// What a slot shows while its load runs: the name is already known from the library, the detail is
// still empty, the loading flag is set and there is no error.
SlotInfo carregando(const std::string &ref, const std::string &nome) {
    return SlotInfo{ref, nome, "", true, 0, std::nullopt};
}

}  // namespace

// A newer request owns the slot whatever the older one's load does, and the
// older instrument stays in the library.
TEST_F(SlotsTeste, OPedidoMaisNovoFicaComOSlot) {
    // The older load of f:a ends before the newer one of f:b, ends after it, or fails after it.
    enum Fim { aAntes, aDepois, aFalhaDepois };
    for (Fim fim : {aAntes, aDepois, aFalhaDepois}) {
        SCOPED_TRACE(fim);
        motor.chamadas.clear();
        // Both are forgotten so that each pass loads them afresh; f:b stays loaded from the pass
        // before, and a held load would then have nothing to hold.
        lib.b.esquecer("f:a");
        lib.b.esquecer("f:b");
        lib.segurar("a");
        lib.segurar("b");
        auto ta = estado.definirInstrumento(nucleo::slotSynthA, "f:a");
        EXPECT_EQ(estado.slot(nucleo::slotSynthA).valor(), carregando("f:a", "Piano A"));  // before any wait
        auto tb = estado.definirInstrumento(nucleo::slotSynthA, "f:b");
        EXPECT_EQ(estado.slot(nucleo::slotSynthA).valor(), carregando("f:b", "Piano B"));
        // The old load ends while f:b is still held, the moment when it could most easily take the
        // slot back.
        if (fim == aAntes) {
            lib.terminar("a");
            ASSERT_TRUE(apoio::rodarAte([&] { return ta.pronta(); }));
        }
        lib.terminar("b");
        apoio::esperar(tb);
        if (fim == aDepois) lib.terminar("a");
        if (fim == aFalhaDepois) lib.falhar("a", "arquivo ruim");
        apoio::esperar(ta);
        EXPECT_EQ(estado.slot(nucleo::slotSynthA).valor().ref, "f:b");
        EXPECT_EQ(estado.slot(nucleo::slotSynthA).valor().nome, "Piano B");
        EXPECT_FALSE(estado.slot(nucleo::slotSynthA).valor().erro);
        // One call in total: f:a reached slot 2 of the engine neither before nor after f:b.
        EXPECT_EQ(slotsNoMotor(), (std::vector<Chamada>{{"se_slot", {2, double(handle("f:b"))}}}));
        EXPECT_EQ(lib.b.carregado("f:a") != nullptr, fim != aFalhaDepois);
    }
}

// The second request arrives while the first one's read is held, so it joins that read. The file
// is read once, and both engine slots get the same handle.
TEST_F(SlotsTeste, DoisSlotsDividemUmaCarga) {
    lib.segurar("c");
    auto t0 = estado.definirInstrumento(nucleo::slotPiano, "f:c");
    auto t1 = estado.definirInstrumento(nucleo::slotSample, "f:c");
    lib.terminar("c");
    apoio::esperar(t0);
    apoio::esperar(t1);
    EXPECT_EQ(lib.leituras("c"), 1);
    const double h = handle("f:c");
    EXPECT_EQ(slotsNoMotor(), (std::vector<Chamada>{{"se_slot", {0, h}}, {"se_slot", {1, h}}}));
    EXPECT_EQ(estado.slot(nucleo::slotSample).valor().nome, "Cordas");
}

TEST_F(SlotsTeste, SlotCarregadoMostraSeloZonasETamanho) {
    carregar(3, "f:a");
    EXPECT_EQ(estado.slot(nucleo::slotSynthB).valor(),
              (SlotInfo{"f:a", "Piano A", "KMV · 12 ZONAS · 5 MB", false, 0, std::nullopt}));
}

// The engine slot each case leaves: emptied for no instrument or one the
// library does not know, unchanged for a load that fails.
TEST_F(SlotsTeste, VazioAusenteEFalha) {
    struct Caso {
        std::string ref;
        SlotInfo mostra;
        // Whether the engine is expected to get handle 0, which empties its slot, or no call.
        bool esvazia;
    };
    const Caso casos[] = {
        {"", SlotInfo{}, true},
        {"f:zz", SlotInfo{"f:zz", "INSTRUMENTO AUSENTE", "", false, 0, "não está mais na biblioteca"}, true},
        {"f:b#x", SlotInfo{"f:b#x", "Piano B", "", false, 0, "referência de instrumento inválida: f:b#x"}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ref);
        // Slot 4 starts with f:c, so there is an instrument to empty or to keep; its own se_slot
        // call is cleared before the case runs.
        carregar(4, "f:c");
        motor.chamadas.clear();
        carregar(4, c.ref);
        EXPECT_EQ(estado.slot(nucleo::slotOrgao).valor(), c.mostra);
        const std::vector<Chamada> esvaziar{{"se_slot", {4, 0}}};
        EXPECT_EQ(slotsNoMotor(), c.esvazia ? esvaziar : std::vector<Chamada>());
    }
    // A file that cannot be read: the library's own message, the engine keeps the instrument it plays.
    carregar(4, "f:c");
    motor.chamadas.clear();
    lib.segurar("a");
    auto t = estado.definirInstrumento(nucleo::slotOrgao, "f:a");
    lib.falhar("a", "arquivo ruim");
    apoio::esperar(t);
    EXPECT_EQ(estado.slot(nucleo::slotOrgao).valor(), (SlotInfo{"f:a", "Piano A", "", false, 0, "arquivo ruim"}));
    EXPECT_TRUE(slotsNoMotor().empty());
    // The slot names f:a, whose load failed, while the engine still plays f:c. Both count as in
    // use.
    EXPECT_EQ(estado._refsEmUso(), (std::set<std::string>{"f:a", "f:c"}));  // f:c still plays: never evicted
}

// The lid cuts belong to the piano's instrument, so emptying slot 0 must drop the 3000 set here
// and not leave it for the next instrument.
TEST_F(SlotsTeste, SemInstrumentoNoPianoATampaVoltaAoPadrao) {
    carregar(0, "f:c");
    estado.set("piano.lidcut1", 3000);
    carregar(0, "");
    EXPECT_EQ(estado.v("piano.lidcut1"), params().at("piano.lidcut1").padrao);
}

// Where an instrument's own release goes.
TEST_F(SlotsTeste, ReleaseDoInstrumento) {
    struct Caso {
        int slot;
        std::string ref;
        bool escolhido;
        std::vector<Chamada> releases;  // engine ids 335, 336, 227
        double pianoRelease, sampleRelease;
    };
    const double piano = params().at("piano.release").padrao, sample = params().at("sample.release").padrao;
    // Slots 2 to 4 send the release to the engine in seconds, kept within limits: 8.0 becomes 6.0
    // and 0.01 becomes 0.05. Slots 0 and 1 send none of these ids. There the release moves the
    // parameter, in milliseconds, and only when the player chose the instrument: 0.01 s is raised
    // to 20, 0.5 s gives 500 and 8 s is cut to 6000.
    const Caso casos[] = {
        {2, "f:b", false, {{"se_param", {335, 6.0}}}, piano, sample},
        {3, "f:c", false, {{"se_param", {336, 0.5}}}, piano, sample},
        {4, "f:a", false, {{"se_param", {227, 0.05}}}, piano, sample},
        {0, "f:a", false, {}, piano, sample},
        {0, "f:a", true, {}, 20, sample},
        {1, "f:c", true, {}, piano, 500},
        {1, "f:b", true, {}, piano, 6000},
    };
    std::vector<std::pair<int, std::string>> escolhas;
    estado.uso.timbre = [&](int s, const std::string &ref) { escolhas.emplace_back(s, ref); };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.slot);
        // Rows share one state, so each starts from default releases and an empty slot; a release
        // adjusted by an earlier row would otherwise show up in the next.
        estado.restaurar("piano.release");
        estado.restaurar("sample.release");
        carregar(c.slot, "");
        motor.chamadas.clear();
        escolhas.clear();
        carregar(c.slot, c.ref, c.escolhido);
        std::vector<Chamada> releases;
        // Other parameters may be sent too, such as the piano release itself when it is adjusted,
        // so only the three ids of the table are kept.
        for (const Chamada &ch : motor.de("se_param"))
            if (ch.args[0] == 335 || ch.args[0] == 336 || ch.args[0] == 227) releases.push_back(ch);
        EXPECT_EQ(releases.size(), c.releases.size());
        // A wrong count is reported above without stopping the test, so the loop stays within the
        // shorter list.
        for (std::size_t i = 0; i < releases.size() && i < c.releases.size(); ++i) {
            EXPECT_EQ(releases[i].args[0], c.releases[i].args[0]);
            EXPECT_NEAR(releases[i].args[1], c.releases[i].args[1], 1e-6);
        }
        EXPECT_NEAR(estado.v("piano.release"), c.pianoRelease, 1e-9);
        EXPECT_NEAR(estado.v("sample.release"), c.sampleRelease, 1e-9);
        EXPECT_EQ(escolhas.size(), c.escolhido ? 1u : 0u);
    }
}

TEST_F(SlotsTeste, MotorQueLigaDepoisRecebeOsInstrumentos) {
    // Without an engine the loads still run and the slots still get their labels; only the se_slot
    // calls are missing.
    estado.porta().desligar();
    carregar(0, "f:a");
    carregar(2, "f:b");
    EXPECT_TRUE(slotsNoMotor().empty());
    EXPECT_EQ(estado.slot(nucleo::slotSynthA).valor().detalhe, "KMV · 3 ZONAS · 2 KB");
    estado.porta().ligar();
    estado.recolocarInstrumentos();
    // The result of the wait is not checked: if two calls do not arrive, the comparison below
    // fails and shows what did.
    apoio::rodarAte([&] { return slotsNoMotor().size() == 2; });
    EXPECT_EQ(slotsNoMotor(),
              (std::vector<Chamada>{{"se_slot", {0, double(handle("f:a"))}}, {"se_slot", {2, double(handle("f:b"))}}}));
}

// Restored references reach the slot holders before any load ends, so a
// save meanwhile keeps all five.
TEST_F(SlotsTeste, SalvarDuranteCargasGuardaAsCincoReferencias) {
    for (const char *id : {"a", "b", "c"}) lib.segurar(id);
    const std::array<std::string, 5> refs{"f:a", "f:b", "f:c", "f:zz", "f:a"};
    std::vector<Tarefa<void>> cargas;
    // The tasks are kept so that they can be awaited once the loads are released. f:zz, which the
    // library lacks, must be saved like the others.
    for (int s = 0; s < 5; ++s) cargas.push_back(estado.definirInstrumento(s, refs[std::size_t(s)]));
    estado.salvarAgora();
    const Json ultimo = Json::parse(prefs.dados.at("ultimo"));
    EXPECT_EQ(ultimo["piano"], "f:a");
    EXPECT_EQ(ultimo["sample"], "f:b");
    EXPECT_EQ(ultimo["camadaA"], "f:c");
    EXPECT_EQ(ultimo["camadaB"], "f:zz");
    EXPECT_EQ(ultimo["orgao"], "f:a");
    for (const char *id : {"a", "b", "c"}) lib.terminar(id);
    for (auto &c : cargas) apoio::esperar(c);
}

// Preloading: the setups' instruments in place order, each once, then the
// setlist's first 99 programs; never a slot.
TEST_F(SlotsTeste, PreCarregaSetupsESetlistSemTocarNosSlots) {
    Preset s1, s3, p;
    s1.piano = "f:b";
    s1.sample = "f:a";
    s3.piano = "f:a";
    s3.camadaA = "f:zz";  // not in the library: skipped
    s3.orgao = "f:b";
    p.id = "u1";
    p.piano = "f:c";
    p.sample = "";
    estado.setups[0] = s1;
    estado.setups[2] = s3;
    estado.presets.push_back(p);
    apoio::esperar(estado.preCarregar());
    // Setup 0 gives b, then a. Setup 2 asks for the same two again and for f:zz, so it adds no
    // read.
    EXPECT_EQ(lib.lidos(), (std::vector<std::string>{"b", "a"}));  // no setlist: no program
    EXPECT_TRUE(estado.setupPronto(0));
    EXPECT_FALSE(estado.setupPronto(2));  // f:zz never loads
    EXPECT_FALSE(estado.setupPronto(1));  // empty
    EXPECT_FALSE(estado.setupPronto(10));
    estado.setlist = {"u1"};
    // The second pass reads only c, since a and b are already loaded.
    apoio::esperar(estado.preCarregar());
    EXPECT_EQ(lib.lidos(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(slotsNoMotor().empty());
    for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(estado.slot(s).valor(), SlotInfo{});
}

TEST_F(SlotsTeste, PreCargaParaNoOrcamentoEMaisDoQue99Programas) {
    std::vector<apoio::BibliotecaDeTeste::Instrumento> muitos;
    // The instruments are tiny, so the limit of 99 programs stops the preload, not the memory
    // budget: p0 to p98 are read.
    for (int i = 0; i < 150; ++i) muitos.push_back({"p" + std::to_string(i), "P", 1, 0.3, 10});
    apoio::BibliotecaDeTeste grande(muitos);
    estado.definirBiblioteca(&grande.b);
    for (int i = 0; i < 150; ++i) {
        Preset p;
        p.id = "u" + std::to_string(i);
        p.piano = "f:p" + std::to_string(i);
        p.sample = "";
        estado.presets.push_back(p);
        estado.setlist.push_back(p.id);
    }
    apoio::esperar(estado.preCarregar());
    EXPECT_EQ(grande.lidos().size(), 99u);
    EXPECT_EQ(grande.lidos().back(), "p98");
    // grande dies with the test body, before TearDown and the state, so the state must go back to
    // the fixture's library.
    estado.definirBiblioteca(&lib.b);

    // Past 75% of the budget the rest waits; a slot's own load still runs.
    lib.b.orcamentoRam = 6e6;
    // The limit is 75% of 6 MB, or 4.5 MB. Piano A alone takes 5 MB, so f:b and f:c are left
    // unread.
    Preset s;
    s.piano = "f:a";  // 5 MB
    s.sample = "f:b";
    s.orgao = "f:c";
    estado.setups[0] = s;
    estado.setlist.clear();
    apoio::esperar(estado.preCarregar());
    EXPECT_EQ(lib.lidos(), (std::vector<std::string>{"a"}));
    carregar(1, "f:b");
    EXPECT_EQ(lib.lidos(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SlotsTeste, PreCargasSobrepostasNaoCarregamDuasVezes) {
    Preset s;
    s.piano = "f:a";
    s.sample = "f:b";
    estado.setups[4] = s;
    lib.segurar("a");
    // Both passes start while a is held, so the second finds a load under way and not a finished
    // one. It must wait for it and not read the file again.
    auto t1 = estado.preCarregar();
    auto t2 = estado.preCarregar();
    lib.terminar("a");
    apoio::esperar(t1);
    apoio::esperar(t2);
    EXPECT_EQ(lib.leituras("a"), 1);
    EXPECT_EQ(lib.leituras("b"), 1);
}
