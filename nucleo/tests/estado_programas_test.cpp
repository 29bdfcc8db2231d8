/*
 * Exercises how programs and setups are saved, applied, stepped through, compared and restored,
 * against a fake engine, a hand-moved clock, in-memory preferences and a test library. A test
 * usually saves a program through the fixture, applies it, and then checks the state's values, the
 * calls recorded by the engine or the events collected from the state's hook. Loading an
 * instrument and switching programs can finish later, so results are awaited or polled before they
 * are checked. Saving makes the new program the current one, and many tests build on that.
 * GoogleTest gives each test a new fixture, but the language setting is shared by the whole
 * process.
 */
#include "apoio.h"
#include "assentar.h"
#include "biblioteca_teste.h"
#include "midi_falso.h"
#include "motor_falso.h"
#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"
#include "nucleo/motor/pad.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace nucleo;
using apoio::Chamada;
using apoio::MotorFalso;

namespace {

// The state refers to the clock, the preferences and the library, so it is declared after them:
// members are destroyed in reverse order, and the state goes first. Library id "a" is reached as
// the instrument reference "f:a".
struct ProgramasTeste : ::testing::Test {
    MotorFalso motor;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::PreferenciasMemoria prefs;
    apoio::BibliotecaDeTeste lib{{{"a", "Piano A"}, {"b", "Piano B"}, {"c", "Cordas"}}};
    Estado estado{relogio};
    std::vector<std::pair<std::string, Json>> eventos;

    void SetUp() override {
        Idioma::definir(std::string_view("pt"));  // texts as written, whatever ran before
        estado.definirPreferencias(&prefs);
        estado.definirBiblioteca(&lib.b);
        // Records events in the order they arrive, so a test can look at the last one, count them,
        // or clear the list just before the step it cares about.
        estado.uso.evento = [this](const std::string &n, const Json &p) { eventos.emplace_back(n, p); };
        estado.porta().ligar();
    }
    void TearDown() override {
        // Releases loads that a test may have held back, then gives the work they wake some time
        // to run while the fixture's members still exist.
        for (const char *id : {"a", "b", "c"}) lib.terminar(id);
        apoio::rodarPor(30);
    }

    // A user program of that name with this piano instrument and sustain level.
    std::string programa(const std::string &nome, const std::string &piano = "f:a", double nivel = 5) {
        // The instrument is awaited before saving, so that the program stores the finished slot.
        // The saved program is current on return, but it is not put in the setlist.
        apoio::esperar(estado.definirInstrumento(nucleo::slotPiano, piano));
        estado.set("piano.level", nivel);
        return estado.salvarComo(nome).id;
    }
    // With midiOut false the program is still applied, but neither the MIDI out messages nor the
    // "programa_carregado" event are expected from it.
    void aplicar(const std::string &id, bool midiOut = true) { apoio::esperar(estado.aplicarPreset(id, midiOut)); }
    std::vector<std::string> nomesDosEventos() const {
        std::vector<std::string> r;
        for (const auto &[n, p] : eventos) r.push_back(n);
        return r;
    }
    // Counts from the last time motor.chamadas was cleared, not from the start of the test.
    int panicos() const { return int(motor.de("se_panic").size()); }
};

}  // namespace

TEST_F(ProgramasTeste, SeamlessLigadoSemPanicoECamadasNaTrocaSuave) {
    // The engine has two parameters for the piano switch: the plain one, and the same number plus
    // SE_STRIP_ON_TAIL. A seamless change must use the second at least once and the first not at
    // all, so every recorded call is scanned.
    const int ligaPiano = params().at("piano.on").motor;
    aplicar("f02");
    EXPECT_EQ(panicos(), 0);
    bool suave = false, direto = false;
    for (const Chamada &c : motor.de("se_param")) {
        suave |= c.args[0] == ligaPiano + SE_STRIP_ON_TAIL;
        direto |= c.args[0] == ligaPiano;
    }
    EXPECT_TRUE(suave);
    EXPECT_FALSE(direto);
    // The flag marks a seamless change in progress, so it must be down again once the change has
    // been awaited.
    EXPECT_FALSE(estado.seamlessAtivo);

    // Without seamless switching the layers go silent first; the pad sounds on.
    Pad pad(estado, lib.b, relogio);
    estado.cfg.definir("pad", {{"ref", "f:c"}}, false);
    pad.ligar();
    // The pad's three first notes must have reached the engine before the calls are cleared; a
    // late one would be counted among those sent after the change.
    apoio::rodarAte([&] { return !pad.notasSoando().empty() && motor.de("se_note_on").size() == 3; });
    estado.cfg.definir("seamless", false, false);
    motor.chamadas.clear();
    aplicar("f03");
    // The single panic silences the pad's notes in the engine as well, so the same three, 48, 55
    // and 60, have to be sent again for the pad to sound on.
    EXPECT_EQ(panicos(), 1);
    EXPECT_TRUE(pad.ligado());
    EXPECT_EQ(
        motor.de("se_note_on"),
        (std::vector<Chamada>{{"se_note_on", {4, 48, 96}}, {"se_note_on", {4, 55, 96}}, {"se_note_on", {4, 60, 96}}}));
    const auto nomes = nomesDosEventos();
    // The engine's panic during a change is internal. The "panico" event belongs to a panic that
    // was asked for, which also stops the pad.
    EXPECT_EQ(std::count(nomes.begin(), nomes.end(), "panico"), 0);
}

TEST_F(ProgramasTeste, ProgramaNaoMexeNasGlobaisEDizOTipo) {
    const std::string u = programa("meu");
    // The globals change after the user program was saved and before the setup is. Applying the
    // user program would therefore bring back the old values if programs touched the globals.
    estado.set("master.volume", 3);
    estado.set("eq.low", 4);
    // Setup places count from 0 while ids count from 1, so place 4 is the "s5" applied below.
    estado.salvarSetup(4, "");
    eventos.clear();
    for (const auto &[id, tipo] :
         std::vector<std::pair<std::string, std::string>>{{"f05", "fabrica"}, {u, "usuario"}, {"s5", "setup"}}) {
        aplicar(id);
        ASSERT_FALSE(eventos.empty());
        EXPECT_EQ(eventos.back().first, "programa_carregado");
        EXPECT_EQ(eventos.back().second.at("tipo"), tipo);
    }
    aplicar("f05", false);
    // One event for each of the three programs in the loop, and none for the silent change just
    // made, although "f05" did become current.
    EXPECT_EQ(eventos.size(), 3u);
    EXPECT_EQ(estado.v("master.volume"), 3);
    EXPECT_EQ(estado.v("eq.low"), 4);
    EXPECT_EQ(estado.presetAtual.valor(), "f05");
}

TEST_F(ProgramasTeste, MidiOutSaiEOEcoDoTecladoEIgnorado) {
    apoio::MidiFalso falso(estado);
    apoio::DispositivosMidiFalsos &servico = falso.servico;
    servico.lista = {apoio::dispositivo("usb:a", TipoDispositivo::outro, Conexao::conectado, "Teclado")};
    apoio::esperar(falso.midi.iniciar());
    const std::string u = programa("com midi");
    // The channel is written 1 to 16 and sent as 0 to 15: channel 2 gives status bytes 0xB1 and
    // 0xC1. The bank goes out first, as controllers 0 and 32, because a MIDI bank select takes
    // effect with the program change that follows it.
    estado.definirMidiOut(u, {MensagemMidi{{"ch", 2}, {"msb", 0}, {"lsb", 1}, {"pc", 5}}});
    const auto saidas = estado.midi().contadorSaida.valor();
    aplicar(u);
    EXPECT_EQ(servico.enviados, (std::vector<std::pair<std::string, BytesMidi>>{
                                    {"usb:a", {0xB1, 0, 0}}, {"usb:a", {0xB1, 32, 1}}, {"usb:a", {0xC1, 5}}}));
    // The counter goes up once for the whole program, not once for each of the three messages.
    EXPECT_EQ(estado.midi().contadorSaida.valor(), saidas + 1);
    // The keyboard answers with the same program change: ignored within 300 ms.
    relogio.avancar(250);
    // The number received is 2 while 5 was sent, so the echo is dropped by its time and not by
    // comparing program numbers.
    estado.midi().mensagem({0xC1, 2});
    // A change that must not happen cannot be awaited, so pending work is left to settle before
    // checking that nothing moved.
    apoio::assentar();
    EXPECT_EQ(estado.presetAtual.valor(), u);
    // This makes exactly 300 ms since the send, and the message is now accepted: the window
    // excludes its upper end. Number 2 counts from 0, so it picks the third program, "f03".
    relogio.avancar(50);
    estado.midi().mensagem({0xC1, 2});
    apoio::rodarAte([&] { return estado.presetAtual.valor() == "f03"; });
    EXPECT_EQ(estado.presetAtual.valor(), "f03");
    // Switched off: nothing goes out.
    servico.enviados.clear();
    estado.cfg.definir("midiOut", false, false);
    aplicar(u);
    EXPECT_TRUE(servico.enviados.empty());
}

// While an external MIDI clock sets the tempo, a program change keeps it and
// the sound does not count as edited for it; once the clock stops, a program
// brings its own tempo again.
TEST_F(ProgramasTeste, TrocaDeProgramaNaoPassaPorCimaDoTempoDoRelogio) {
    estado.set("master.tempo", 90);
    const std::string lento = estado.salvarComo("lento").id;
    const int tempoNoMotor = params().at("master.tempo").motor;
    const std::int64_t inicio = relogio.agoraMs();
    // MIDI clock has 24 pulses per beat, so at 120 BPM they are 20.83 ms apart. Each time is
    // computed from the start and then rounded (0, 21, 42, 63 ms...), which keeps the rounding
    // from adding up and shifting the measured tempo.
    for (int i = 0; i < 48; ++i) {  // two beats at 120 BPM, to the ms
        relogio.avancar(inicio + std::llround(i * 60'000.0 / (120 * 24)) - relogio.agoraMs());
        estado.midi().mensagem({0xF8});
    }
    ASSERT_TRUE(estado.midi().relogioAtivo());
    ASSERT_EQ(estado.v("master.tempo"), 120);
    motor.chamadas.clear();

    // Programs are counted from 0 and the setlist is empty, so 16 is the seventeenth in the
    // library, the one saved above with tempo 90. This covers the path through MIDI; the two calls
    // after it cover the direct one.
    estado.midi().mensagem({0xC0, 16});  // the program after the sixteen factory ones
    ASSERT_TRUE(apoio::rodarAte([&] { return estado.presetAtual.valor() == lento; }));
    aplicar(lento);
    aplicar("f02");
    EXPECT_EQ(estado.v("master.tempo"), 120);
    // A set catches even a brief 90 sent to the engine and then corrected, which the final value
    // of the parameter would hide.
    std::set<double> tempos;  // what the engine was told
    for (const Chamada &c : motor.de("se_param"))
        if (c.args[0] == tempoNoMotor) tempos.insert(c.args[1]);
    EXPECT_EQ(tempos, std::set<double>{120});
    aplicar(lento);
    // The program says 90 and the state holds 120, yet this difference alone must not mark the
    // sound as edited.
    EXPECT_FALSE(estado.editado.valor());

    // A second without pulses is enough for the clock to count as stopped, and the same program
    // then brings its 90.
    relogio.avancar(1000);
    ASSERT_FALSE(estado.midi().relogioAtivo());
    aplicar(lento);
    EXPECT_EQ(estado.v("master.tempo"), 90);
}

TEST_F(ProgramasTeste, PassoDaVoltaEPulaSetupsVazios) {
    const std::string u1 = programa("um"), u2 = programa("dois"), u3 = programa("tres");
    estado.setlist = {u1, u2, u3};
    struct Caso {
        std::string de;
        int delta;
        std::string para;
    };
    // Stepping wraps at both ends. From a program outside the setlist, either direction lands on
    // the first entry, so "f05" gives u1 for both +1 and -1.
    const Caso casos[] = {{u3, 1, u1}, {u1, -1, u3}, {u1, 1, u2}, {"f05", 1, u1}, {"f05", -1, u1}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.de + " " + std::to_string(c.delta));
        aplicar(c.de);
        estado.passo(c.delta);
        apoio::rodarAte([&] { return estado.presetAtual.valor() == c.para; });
        EXPECT_EQ(estado.presetAtual.valor(), c.para);
    }
    estado.salvarSetup(1, "dois");
    estado.salvarSetup(6, "sete");
    // Place "s3" is empty and cannot be applied, so the id is assigned directly. With only "s2"
    // and "s7" filled, a step forward skips "s4" to "s6", and a step back finds "s2".
    estado.presetAtual = "s3";
    estado.passo(1);
    apoio::rodarAte([&] { return estado.presetAtual.valor() == "s7"; });
    EXPECT_EQ(estado.presetAtual.valor(), "s7");
    estado.presetAtual = "s3";
    estado.passo(-1);
    apoio::rodarAte([&] { return estado.presetAtual.valor() == "s2"; });
    EXPECT_EQ(estado.presetAtual.valor(), "s2");
    EXPECT_EQ(eventos.back().second.at("tipo"), "setup");
}

TEST_F(ProgramasTeste, RotuloDoProgramaAtual) {
    const std::string u1 = programa("um"), u2 = programa("dois"), u3 = programa("tres");
    struct Caso {
        std::vector<std::string> setlist;
        std::string atual;
        std::string rotulo;
    };
    // Positions are shown in banks of eight: "f09" has index 8, so it opens bank B. With a setlist
    // the label counts places in it, and a program left out of it gets the dash, as an unknown id
    // does. A setup's label comes from its id alone, so an empty place has one too.
    const Caso casos[] = {
        {{}, "f01", "PRESET A:01"},     {{}, "f09", "PRESET B:01"}, {{}, "f16", "PRESET B:08"},
        {{u1, u2, u3}, u2, "SET A:02"}, {{u1, u3}, u2, "PRESET —"}, {{}, "s1", "SETUP 01"},
        {{}, "s10", "SETUP 10"},        {{}, "zz", "PRESET —"},
    };
    for (const Caso &c : casos) {
        estado.setlist = c.setlist;
        estado.presetAtual = c.atual;
        EXPECT_EQ(estado.rotuloPreset(), c.rotulo) << c.atual;
    }
}

TEST_F(ProgramasTeste, IdsDeSetup) {
    // Only "s" followed by 1 to 10 is accepted, and the result counts from 0. Leading zeros,
    // spaces and trailing letters are refused, so each place has a single spelling and idSetup
    // gives it back.
    const std::pair<std::string, std::optional<int>> casos[] = {{"s1", 0},
                                                                {"s10", 9},
                                                                {"s01", std::nullopt},
                                                                {"s 3", std::nullopt},
                                                                {"s11", std::nullopt},
                                                                {"s0", std::nullopt},
                                                                {"s", std::nullopt},
                                                                {"x1", std::nullopt},
                                                                {"s1a", std::nullopt}};
    for (const auto &[id, indice] : casos) EXPECT_EQ(Estado::indiceSetup(id), indice) << id;
    EXPECT_EQ(Estado::idSetup(9), "s10");
}

TEST_F(ProgramasTeste, NomesEProgramasDeFabricaProtegidos) {
    // Names are trimmed and put in capitals, accented letters included. A blank name becomes "SEM
    // NOME" here, while a blank rename leaves the old name.
    const Preset p = estado.salvarComo("  órgão de igreja ");
    EXPECT_EQ(p.nome, "ÓRGÃO DE IGREJA");
    EXPECT_EQ(estado.salvarComo("   ").nome, "SEM NOME");
    // A copy, not a reference, so that the comparison below still holds the values from before the
    // attempts.
    const Preset f01 = *estado.preset("f01");
    estado.renomear("f01", "x");
    estado.apagarPreset("f01");
    // The sound has to differ from the factory one, or overwriting "f01" would leave equal
    // parameters and prove nothing.
    estado.set("piano.level", 2);
    estado.sobrescrever("f01");
    EXPECT_EQ(estado.preset("f01")->nome, f01.nome);
    EXPECT_EQ(estado.preset("f01")->params, f01.params);
    // Notes and MIDI out belong to any program.
    estado.definirNotas("f01", "  tom de Ré  ");
    EXPECT_EQ(estado.preset("f01")->notas, "tom de Ré");
    // A setup is renamed and cleared only as a setup; blank names change nothing.
    estado.salvarSetup(0, "");
    EXPECT_EQ(estado.setups[0]->nome, "SETUP 01");
    estado.renomear("s1", "outro");
    estado.apagarPreset("s1");
    estado.renomearSetup(0, "  ");
    EXPECT_EQ(estado.setups[0]->nome, "SETUP 01");
    estado.renomearSetup(0, "baile");
    EXPECT_EQ(estado.setups[0]->nome, "BAILE");
    estado.renomear(p.id, " ");
    estado.renomear(p.id, "novo");
    EXPECT_EQ(estado.preset(p.id)->nome, "NOVO");
    // Places outside 0..9 and unknown ids: nothing, no throw.
    EXPECT_FALSE(estado.salvarSetup(10, "x"));
    estado.limparSetup(-1);
    estado.renomearSetup(10, "x");
    estado.definirNotas("u-nada", "x");
    apoio::esperar(estado.chamarSetup(12));
    apoio::esperar(estado.aplicarPreset("u-nada"));
    // Saving the setup at place 0 made "s1" current, and none of the refused calls after it may
    // move that.
    EXPECT_EQ(estado.presetAtual.valor(), "s1");
}

// A program saved as new keeps the notes and the MIDI out of the one it came
// from, so the keyboard on stage still switches with it; a setup keeps those
// of the setup it replaces in its place.
TEST_F(ProgramasTeste, SalvarComoNovoLevaNotasEMidiOut) {
    const std::vector<MensagemMidi> mensagens = {MensagemMidi{{"ch", 2}, {"msb", 0}, {"lsb", 1}, {"pc", 5}},
                                                 MensagemMidi{{"ch", 10}, {"pc", 127}}};
    const std::string origem = programa("origem");
    estado.definirNotas(origem, "capo na 2ª casa");
    estado.definirMidiOut(origem, mensagens);
    estado.set("piano.level", 7);
    // The source is the current program, which is still origem after its sound was edited. The
    // copy is checked both in the returned value and in the library, and origem must keep its own
    // messages.
    const Preset novo = estado.salvarComo("variação");
    EXPECT_NE(novo.id, origem);
    EXPECT_EQ(novo.notas, "capo na 2ª casa");
    EXPECT_EQ(novo.midiOut, mensagens);
    ASSERT_NE(estado.preset(novo.id), nullptr);
    EXPECT_EQ(estado.preset(novo.id)->notas, novo.notas);
    EXPECT_EQ(estado.preset(novo.id)->midiOut, mensagens);
    EXPECT_EQ(estado.preset(origem)->midiOut, mensagens);
    // From a factory program too.
    estado.definirNotas("f03", "abertura");
    estado.definirMidiOut("f03", {mensagens[1]});
    aplicar("f03");
    const Preset deFabrica = estado.salvarComo("minha abertura");
    EXPECT_EQ(deFabrica.notas, "abertura");
    EXPECT_EQ(deFabrica.midiOut, std::vector<MensagemMidi>{mensagens[1]});

    estado.salvarSetup(5, "banda");
    estado.definirNotas("s6", "entra no refrão");
    estado.definirMidiOut("s6", mensagens);
    // Makes origem current before place 5 is overwritten. Its notes differ from those of "s6", so
    // the check below shows that they come from the setup being replaced and not from the current
    // program.
    aplicar(origem);
    const auto setup = estado.salvarSetup(5, "banda 2");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->notas, "entra no refrão");
    EXPECT_EQ(setup->midiOut, mensagens);
}

TEST_F(ProgramasTeste, Setlist) {
    const std::string u1 = programa("um"), u2 = programa("dois");
    estado.naSetlist(u1, true);
    estado.naSetlist(u2, true);
    // Adding an id that is already there changes nothing: no second entry, and no move to the end.
    estado.naSetlist(u1, true);
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{u1, u2}));
    // Saved beside the current one, the second of the setlist: third.
    aplicar(u2);
    estado.naSetlist("f03", true);
    estado.moverNaSetlist(2, 0);
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{"f03", u1, u2}));
    const Preset novo = estado.salvarComo("depois", true);
    EXPECT_EQ(estado.setlist, (std::vector<std::string>{"f03", u1, u2, novo.id}));
    aplicar(u1);
    // With u1 current at index 1 the new program goes in at index 2, and the list becomes f03, u1,
    // meio, u2, depois. Valid positions are now 0 to 4, so each move below has one end just
    // outside and must be refused whole.
    const Preset meio = estado.salvarComo("meio", true);
    EXPECT_EQ(estado.setlist[2], meio.id);
    for (const auto &[de, para] : std::vector<std::pair<int, int>>{{-1, 0}, {0, 5}, {5, 0}, {0, -1}}) {
        const auto antes = estado.setlist;
        estado.moverNaSetlist(de, para);
        EXPECT_EQ(estado.setlist, antes);
    }
    // Deleting a program takes every occurrence out of the setlist.
    estado.setlist.push_back(u1);
    estado.apagarPreset(u1);
    EXPECT_EQ(std::count(estado.setlist.begin(), estado.setlist.end(), u1), 0);
    EXPECT_EQ(estado.preset(u1), nullptr);
    // The program deleted was not the current one, so the current one stays.
    EXPECT_EQ(estado.presetAtual.valor(), meio.id);

    // Emptying writes the setlist once; an empty one is not written again.
    const int antes = prefs.gravacoes["setlist"];
    estado.limparSetlist();
    EXPECT_TRUE(estado.setlist.empty());
    EXPECT_EQ(prefs.gravacoes["setlist"], antes + 1);
    estado.limparSetlist();
    EXPECT_EQ(prefs.gravacoes["setlist"], antes + 1);
}

TEST_F(ProgramasTeste, CompararAB) {
    const std::string u = programa("base", "f:a", 5);
    estado.set("piano.level", 8);
    apoio::esperar(estado.definirInstrumento(nucleo::slotPiano, "f:b"));
    EXPECT_TRUE(estado.editado.valor());
    // The first toggle puts the edited sound aside and plays the saved program; the second brings
    // back both level and instrument, and the edited mark with them.
    apoio::esperar(estado.alternarAB());
    EXPECT_TRUE(estado.comparando.valor());
    EXPECT_EQ(estado.v("piano.level"), 5);
    EXPECT_EQ(estado.slot(nucleo::slotPiano).valor().ref, "f:a");
    apoio::esperar(estado.alternarAB());
    EXPECT_FALSE(estado.comparando.valor());
    EXPECT_EQ(estado.v("piano.level"), 8);
    EXPECT_EQ(estado.slot(nucleo::slotPiano).valor().ref, "f:b");
    EXPECT_TRUE(estado.editado.valor());
    // A program change drops the kept sound.
    apoio::esperar(estado.alternarAB());
    aplicar(u);
    EXPECT_FALSE(estado.comparando.valor());
    EXPECT_FALSE(estado.guardadoAB);
    // Nothing is kept and nothing is edited after the change, so there is nothing to compare and
    // the toggle must do nothing.
    apoio::esperar(estado.alternarAB());
    EXPECT_EQ(estado.v("piano.level"), 5);
    EXPECT_FALSE(estado.comparando.valor());
}

// Deleting the program (or clearing the setup) being compared brings the
// edited sound back as the current, unsaved one: nothing else could reach it.
TEST_F(ProgramasTeste, ApagarOQueEstaEmComparacaoDevolveAEdicao) {
    // Both kinds run in the same fixture, so each pass first sets the instrument and level again.
    // The second pass would otherwise start from the edited sound left by the first.
    for (const bool setup : {false, true}) {
        SCOPED_TRACE(setup ? "setup" : "programa");
        apoio::esperar(estado.definirInstrumento(nucleo::slotPiano, "f:a"));
        estado.set("piano.level", 5);
        const std::string id = setup ? estado.salvarSetup(4, "cinco")->id : estado.salvarComo("base").id;
        estado.set("piano.level", 8);
        apoio::esperar(estado.definirInstrumento(nucleo::slotPiano, "f:b"));
        apoio::esperar(estado.alternarAB());
        ASSERT_TRUE(estado.comparando.valor());
        ASSERT_EQ(estado.v("piano.level"), 5);
        if (setup)
            estado.limparSetup(4);
        else
            estado.apagarPreset(id);
        // The instrument may return after the deleting call has ended, so it is polled. The id of
        // the deleted program stays current, with the sound marked as edited.
        EXPECT_TRUE(apoio::rodarAte([&] { return estado.slot(nucleo::slotPiano).valor().ref == "f:b"; }));
        EXPECT_FALSE(estado.comparando.valor());
        EXPECT_FALSE(estado.guardadoAB);
        EXPECT_EQ(estado.v("piano.level"), 8);
        EXPECT_TRUE(estado.editado.valor());
        EXPECT_EQ(estado.presetAtual.valor(), id);
    }
}

// Ten thousand programs in the setlist, one id twice in the library and one
// entry naming nothing: stepping, the label and an incoming program change
// give what they gave when each walked the whole list.
TEST_F(ProgramasTeste, SetlistDeDezMilProgramas) {
    std::vector<std::string> lista;
    // Inserting at the front reverses the order, so u(i) sits at position 9999 - i. The library
    // keeps rising order, which makes the two lists easy to tell apart.
    for (int i = 0; i < 10000; ++i) {
        Preset p;
        p.id = "u" + std::to_string(i);
        p.nome = "P" + std::to_string(i);
        estado.presets.push_back(p);
        lista.insert(lista.begin(), p.id);
    }
    Preset repetido;
    repetido.id = "u5";
    repetido.nome = "OUTRO";
    estado.presets.push_back(repetido);
    // The unknown id is in the setlist but not among the active programs, so it takes no position:
    // 10000 programs plus the second "u5" give 10001.
    lista.insert(lista.begin() + 1, "sumiu");
    estado.setlist = lista;
    // Positions: u9999 0, u9998 1, ... u5 9994 and its twin 9995, u4 9996, ... u0 10000.
    ASSERT_EQ(estado.quantosAtivos(), 10001u);
    EXPECT_EQ(estado.ativo(9995).nome, "OUTRO");

    struct Caso {
        std::string atual;
        std::string rotulo;
        int delta;
        std::string depois;
    };
    // Banks stop at Z, which begins at position 200 and then keeps counting: "u0" at 10000 gives
    // 10000 - 200 + 1 = 9801. For the doubled id the first position counts, so "u5" is 9994,
    // labelled 9795, and a step forward lands on its twin with the same id.
    const Caso casos[] = {
        {"u9999", "SET A:01", -1, "u0"},  {"u9990", "SET B:02", 1, "u9989"}, {"u0", "SET Z:9801", 1, "u9999"},
        {"u6", "SET Z:9794", 1, "u5"},    {"u5", "SET Z:9795", 1, "u5"},     {"u4", "SET Z:9797", -1, "u5"},
        {"f01", "PRESET —", -1, "u9999"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.atual);
        estado.presetAtual = c.atual;
        EXPECT_EQ(estado.rotuloPreset(), c.rotulo);
        estado.passo(c.delta);
        EXPECT_EQ(estado.presetAtual.valor(), c.depois);
    }
    // The program number is a position in the active list: 127 gives u(9999 - 127), which is
    // "u9872".
    const std::pair<int, std::string> trocas[] = {{0, "u9999"}, {5, "u9994"}, {127, "u9872"}};
    for (const auto &[numero, id] : trocas) {
        estado.presetAtual = "f01";
        estado.midi().programa(0, numero);
        EXPECT_EQ(estado.presetAtual.valor(), id) << numero;
    }
    estado.setlist.clear();
    estado.presetAtual = "u9";
    // With no setlist the library itself is the active list, sixteen factory programs first. "u9"
    // has index 25, and 25 = 3 * 8 + 1 makes it the second of bank D.
    EXPECT_EQ(estado.rotuloPreset(), "PRESET D:02");
    estado.passo(1);
    EXPECT_EQ(estado.presetAtual.valor(), "u10");
}

// Two program changes in a row: the parameters follow call order, the slots the supersede rule.
TEST_F(ProgramasTeste, AUltimaTrocaVence) {
    const std::string pa = programa("a", "f:a", 3), pb = programa("b", "f:b", 7);
    // Saving the two programs has already loaded both instruments. They are dropped from the
    // library so that applying needs new loads, which can then be held back.
    lib.b.esquecer("f:a");
    lib.b.esquecer("f:b");
    lib.segurar("a");
    lib.segurar("b");
    auto ta = estado.aplicarPreset(pa);
    auto tb = estado.aplicarPreset(pb);
    // The loads end in the opposite order to the calls. The load of "a" belongs to a change
    // already replaced, so its late end must not put "f:a" in the slot or mark the sound as
    // edited.
    lib.terminar("b");
    apoio::esperar(tb);
    lib.terminar("a");
    apoio::esperar(ta);
    EXPECT_EQ(estado.presetAtual.valor(), pb);
    EXPECT_EQ(estado.v("piano.level"), 7);
    EXPECT_EQ(estado.slot(nucleo::slotPiano).valor().ref, "f:b");
    EXPECT_EQ(motor.de("se_slot").back(), (Chamada{"se_slot", {0, double(lib.b.carregado("f:b")->handle)}}));
    EXPECT_FALSE(estado.editado.valor());
}

TEST_F(ProgramasTeste, ProgramasSetlistESetupsVoltamDoArmazem) {
    const std::string u = programa("guardado", "f:c", 4);
    estado.definirNotas(u, "notas");
    estado.definirMidiOut("f02", {MensagemMidi{{"ch", 1}, {"pc", 9}}});
    estado.naSetlist(u, true);
    estado.salvarSetup(3, "palco");
    estado.cfg.definir("idioma", "pt", false);  // restoring applies the stored language to the whole process
    estado.salvarCfg();
    // A second state over the same preferences stands for the next start of the program: whatever
    // it finds must have come through storage. Factory programs are included, since "f02" now has
    // MIDI out messages of its own.
    Estado outro{relogio};
    outro.definirPreferencias(&prefs);
    outro.restaurarSalvo();
    ASSERT_NE(outro.preset(u), nullptr);
    EXPECT_EQ(outro.preset(u)->toJson(), estado.preset(u)->toJson());
    EXPECT_EQ(outro.preset("f02")->toJson(), estado.preset("f02")->toJson());
    EXPECT_EQ(outro.setlist, estado.setlist);
    ASSERT_TRUE(outro.setups[3]);
    EXPECT_EQ(outro.setups[3]->toJson(), estado.setups[3]->toJson());
}

TEST_F(ProgramasTeste, MidiChegaAsOperacoes) {
    Pad pad(estado, lib.b, relogio);
    estado.cfg.definir("pad", {{"ref", "f:c"}}, false);
    const std::string u = programa("um");
    // Program change: a program of the active list; past its end, nothing.
    estado.midi().mensagem({0xC0, 1});
    apoio::rodarAte([&] { return estado.presetAtual.valor() == "f02"; });
    EXPECT_EQ(estado.presetAtual.valor(), "f02");
    // The active list holds sixteen factory programs and u, at positions 0 to 16, so 17 is the
    // first number past its end.
    estado.midi().mensagem({0xC0, 17});
    apoio::assentar();
    EXPECT_EQ(estado.presetAtual.valor(), "f02");
    estado.setlist = {u};
    estado.midi().mensagem({0xC0, 0});
    apoio::rodarAte([&] { return estado.presetAtual.valor() == u; });
    estado.midi().mensagem({0xC0, 1});
    apoio::assentar();
    EXPECT_EQ(estado.presetAtual.valor(), u);
    // Actions.
    estado.salvarSetup(2, "tres");
    estado.midi().executarAcao("acao:setup3");
    apoio::rodarAte([&] { return estado.presetAtual.valor() == "s3"; });
    EXPECT_EQ(estado.presetAtual.valor(), "s3");
    // With the setlist emptied, "acao:proximo" walks the library again, where "f05" follows "f04".
    estado.setlist.clear();
    apoio::esperar(estado.aplicarPreset("f04"));
    estado.midi().executarAcao("acao:proximo");
    apoio::rodarAte([&] { return estado.presetAtual.valor() == "f05"; });
    EXPECT_EQ(estado.presetAtual.valor(), "f05");
    // All notes off leaves the pad on; all sound off and the panic action stop it.
    for (const auto &[mensagem, continua] :
         std::vector<std::pair<BytesMidi, bool>>{{{0xB0, 123, 0}, true}, {{0xB0, 120, 0}, false}}) {
        pad.ligar();
        // Cleared after the pad is turned on, so that only events caused by the message are
        // compared.
        eventos.clear();
        estado.midi().mensagem(mensagem);
        EXPECT_EQ(pad.ligado(), continua);
        EXPECT_EQ(nomesDosEventos(), continua ? std::vector<std::string>{} : std::vector<std::string>{"panico"});
    }
    pad.ligar();
    estado.midi().executarAcao("acao:panico");
    EXPECT_FALSE(pad.ligado());
    // The pad's timbre load ends before the pad does, however slow the machine.
    EXPECT_TRUE(apoio::rodarAte([&] { return !pad.timbre.valor().carregando; }));
}

TEST_F(ProgramasTeste, Favoritos) {
    estado.alternarFavorito("f:a");
    estado.alternarFavorito("f:b");
    // An empty reference is ignored and does not become a favourite. The others keep the order in
    // which they were marked.
    estado.alternarFavorito("");
    EXPECT_EQ(estado.favoritos(), (std::vector<std::string>{"f:a", "f:b"}));
    estado.alternarFavorito("f:a");
    EXPECT_FALSE(estado.favorito("f:a"));
    EXPECT_TRUE(estado.favorito("f:b"));
    // Toggling has already written the configuration to the preferences, with no separate call to
    // save it.
    EXPECT_EQ(Json::parse(prefs.dados.at("cfg"))["favoritos"], Json::array({"f:b"}));
}
