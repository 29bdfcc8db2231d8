// The self-test run on the fake clock: the real state, the supervisor on the
// fake engine and the real Midi on the fake device service.
#include "ui/autoteste/autoteste.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apoio.h"
#include "midi_falso.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"
#include "ui/base/servicos.h"

namespace {

using apoio::falso;
using nucleo::SlotInfo;

// Builds a slot as the loader would leave it. Without an error it counts as loaded; with one, the
// text goes to the first line of the report.
SlotInfo slotCom(std::string ref, std::string nome, std::optional<std::string> erro = std::nullopt) {
    SlotInfo s;
    s.ref = std::move(ref);
    s.nome = std::move(nome);
    s.erro = std::move(erro);
    return s;
}

const SlotInfo piano = slotCom("f:sal4", "Grand");

// What one run sees: the state with its preferences in memory, the supervisor
// on the fake engine, MIDI on the fake devices, all on one fake clock.
struct Bancada {
    // The clock comes first because the state, the supervisor and the Midi all take it or depend
    // on something that does; being destroyed last, it outlives their timers.
    apoio::RelogioFalso relogio{0};
    apoio::PreferenciasMemoria prefs;
    nucleo::Estado estado{relogio};
    nucleo::Motor motor{estado, relogio};
    apoio::MidiFalso midi{estado};
    ui::Troca troca{{.estado = &estado, .motor = &motor, .midi = &midi.midi, .relogio = &relogio}};
    QTemporaryDir pasta;
    // One entry per request to quit. Empty means that the run has not ended, and a run that ended
    // twice would show two entries.
    std::vector<int> codigos;

    Bancada() { estado.definirPreferencias(&prefs); }
    // Delivers pending deferred deletions while the state and the clock still exist: a
    // destructor's body runs before its fields are destroyed.
    ~Bancada() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString relatorio() const { return pasta.filePath("autoteste.txt"); }
    void rodar(const QString &caminho) {
        autoteste::AutoTeste::rodar(
            {.relatorio = caminho.toStdString(), .sair = [this](int c) { codigos.push_back(c); }});
    }
    void rodar() { rodar(relatorio()); }
    // Empty when the file cannot be opened, which is how the tests see that nothing has been
    // written yet.
    std::string lido() const {
        QFile f(relatorio());
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Reads the volume from the stored JSON, not from the live state. NAN stands for never saved;
    // as it is not equal even to itself, it must be tested with isnan().
    double volumeSalvo() const {
        const auto ultimo = prefs.dados.find("ultimo");
        if (ultimo == prefs.dados.end()) return NAN;
        return nucleo::Json::parse(ultimo->second)["params"].value("master.volume", NAN);
    }
};

class AutoTesteRodada : public apoio::ComSupervisaoFalsa {
protected:
    // The engine functions are filled in before the base SetUp() runs. They do nothing, since the
    // report counts the messages on the state's side and not the notes played.
    void SetUp() override {
        // What the tester's playing calls in the engine.
        tabela_.se_note_on = [](std::int32_t, std::int32_t, std::int32_t) {};
        tabela_.se_note_off = [](std::int32_t, std::int32_t) {};
        tabela_.se_pedal = [](std::int32_t, std::int32_t) {};
        tabela_.se_pedal_nivel = [](std::int32_t, float) {};
        tabela_.se_cc = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) {};
        ComSupervisaoFalsa::SetUp();
        // Gathers errors that no caller is waiting for, so that a test can demand one or demand
        // none.
        nucleo::definirErroSemEspera([this](std::exception_ptr e) { erros.push_back(apoio::textoDe(e)); });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is removed before the fixture goes.
        nucleo::definirErroSemEspera(nullptr);
        ComSupervisaoFalsa::TearDown();
    }

    std::vector<std::string> erros;
};

const std::string prontoLigado = "PRONTO motor=true taxa=44100 piano=\"Grand\" erro=null\n";
// The closing line of a run in which nothing was played: with no notes, the lowest and highest are
// dashes instead of numbers.
const std::string fimVazio =
    "FIM mensagens=0 notasDistintas=0 de=- ate=- picoMax=0.0000 vozesMax=0 quadrosComSom=0 preset=f01 pedalLog=0\n";

// The usual starting point: the engine on and the piano slot filled without an error, which lets
// the run begin at 250 ms.
void ligado(Bancada &b) {
    b.motor.ligar();
    b.estado.slot(nucleo::slotPiano) = piano;
}
void nada(Bancada &) {}

// From the start to the end of the run, each case acting before it and 5 s in.
TEST_F(AutoTesteRodada, CasosDeUmaRodadaInteira) {
    struct Caso {
        const char *nome;
        std::function<void(Bancada &)> antes;
        std::function<void(Bancada &)> aos5s;
        int prontoEm;  // ms: when the first line is written
        std::string relatorio;
        int codigo;
    };
    const Caso casos[] = {
        {"no device, no note", ligado, nada, 250, prontoLigado + fimVazio, 0},
        {"a keyboard plugged in while counting", ligado,
         [](Bancada &b) {
             b.midi.servico.lista = {
                 apoio::dispositivo("k1", nucleo::TipoDispositivo::outro, nucleo::Conexao::desconectado, "Stage 88")};
             apoio::esperar(b.midi.midi.iniciar());
             apoio::esperar(b.midi.midi.atualizar());  // listed again once connected
         },
         250, prontoLigado + "DISPOSITIVOS Stage 88:true\n" + fimVazio, 0},
        {"notes, a controller and the pedal", ligado,
         [](Bancada &b) {
             // Eight messages. The second strike of note 60 is not a new note, so 60, 64 and 67
             // make three. Controller 64 pressed and released gives pedalLog=2; controller 1 only
             // adds to the messages.
             const std::vector<nucleo::BytesMidi> mensagens{{0x90, 64, 90},  {0x90, 60, 100}, {0x80, 60, 0},
                                                            {0xB0, 64, 127}, {0xB0, 1, 30},   {0xB0, 64, 0},
                                                            {0x90, 67, 80},  {0x90, 60, 20}};
             for (const auto &m : mensagens) b.estado.midi().mensagem(m);
         },
         250,
         prontoLigado +
             "FIM mensagens=8 notasDistintas=3 de=60 ate=67 picoMax=0.0000 vozesMax=0 quadrosComSom=0 preset=f01 "
             "pedalLog=2\n",
         0},
        {"peaks and voices while counting", ligado,
         [](Bancada &) {
             falso.medidores[SE_METER_PEAK_R] = 0.25f;  // the right channel
             // With a poll every 50 ms, 5.05 s to 25.3 s gives 20250 / 50 + 1 = 406 polls with
             // sound.
             for (int k = 0; k < 4; ++k) falso.medidores[std::size_t(SE_METER_VOICES + k)] = float(k + 1);
         },
         // Every poll from 5.05 s to the last, at 25.3 s; 1 + 2 + 3 + 4 voices.
         250,
         prontoLigado +
             "FIM mensagens=0 notasDistintas=0 de=- ate=- picoMax=0.2500 vozesMax=10 quadrosComSom=406 preset=f01 "
             "pedalLog=0\n",
         0},
        {"slot 0 never loads: the run goes on after 20 s",
         [](Bancada &b) {
             b.motor.ligar();
             // A slot that has an error and no reference never becomes ready. The report then
             // shows a dash for the default name, and the exit code is still 0 because the engine
             // is on.
             b.estado.slot(nucleo::slotPiano) = slotCom("", SlotInfo{}.nome, "sem memória");
         },
         nada, 20000, "PRONTO motor=true taxa=44100 piano=\"—\" erro=sem memória\n" + fimVazio, 0},
        {"engine off: a complete report, and a failure", [](Bancada &b) { b.estado.slot(nucleo::slotPiano) = piano; },
         nada, 250, "PRONTO motor=false taxa=48000 piano=\"Grand\" erro=null\n" + fimVazio, 1},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The fake engine is shared by all cases, so the meters set by one would otherwise be
        // counted in the next.
        falso = apoio::SupervisaoFalsa{};
        Bancada b;
        caso.antes(b);
        b.rodar();
        // Stops 1 ms short to show that nothing is written early; the next millisecond must bring
        // the first line.
        b.relogio.avancar(caso.prontoEm - 1);
        EXPECT_EQ(b.lido(), "");
        b.relogio.avancar(1);
        EXPECT_EQ(b.lido().substr(0, 7), "PRONTO ");
        b.relogio.avancar(5000 - caso.prontoEm);
        caso.aos5s(b);
        // The last poll is the first one past 25 s of counting; the end comes 400 ms later.
        const int ultimaLeitura = caso.prontoEm + 25050;
        // For a start at 250 ms the last poll is at 25300 ms, this stops at 25699 ms, and the quit
        // comes at 25700 ms.
        b.relogio.avancar(ultimaLeitura + 399 - 5000);
        EXPECT_TRUE(b.codigos.empty());
        b.relogio.avancar(1);
        EXPECT_EQ(b.lido(), caso.relatorio);
        EXPECT_EQ(b.codigos, std::vector<int>{caso.codigo});
        EXPECT_EQ(b.relogio.timersAtivos(), b.motor.ligado() ? 1 : 0);  // the engine's poll, no longer ours
    }
    EXPECT_TRUE(erros.empty());
}

TEST(AutoTeste, UmPicoDeExatamente00005NaoESom) {
    EXPECT_FALSE(autoteste::AutoTeste::comSom(0.0005));
    // nextafter() gives the smallest double above 0.0005, so the pair shows that the limit itself
    // is excluded, with no gap between the two values.
    EXPECT_TRUE(autoteste::AutoTeste::comSom(std::nextafter(0.0005, 1.0)));
    EXPECT_FALSE(autoteste::AutoTeste::comSom(0));
}

// The player's volume comes back and is saved; -34 dB is never saved.
TEST_F(AutoTesteRodada, OVolumeVoltaESalvaNoFimENuncaSeSalvaEmMenos34) {
    Bancada b;
    ligado(b);
    // A value other than -34, so the tests can tell the player's volume from the one the run uses.
    b.estado.set("master.volume", -8, false);
    b.rodar();
    b.relogio.avancar(250);
    EXPECT_EQ(b.estado.v("master.volume"), -34);
    // No save may be waiting either: one left pending would store -34 a little later.
    EXPECT_FALSE(b.estado.salvamentoPendente());
    EXPECT_TRUE(std::isnan(b.volumeSalvo()));
    // Reaches the last poll, at 25300 ms. The volume is back and saved there, 400 ms before the
    // quit, and not by the quit itself.
    b.relogio.avancar(25050);
    EXPECT_EQ(b.estado.v("master.volume"), -8);
    EXPECT_EQ(b.volumeSalvo(), -8);
    EXPECT_FALSE(b.estado.salvamentoPendente());
    b.relogio.avancar(400);
    EXPECT_EQ(b.codigos, std::vector<int>{0});
    // The quit that follows finds nothing left to put back.
    b.estado.encerrar();
    EXPECT_EQ(b.volumeSalvo(), -8);
    // The volume was written once, at the end of the run; the shutdown added no second write.
    EXPECT_EQ(b.prefs.gravacoes["ultimo"], 1);
}

// The window closed or SIGTERM midway: the quit puts the volume back before its last save.
TEST_F(AutoTesteRodada, UmFimNoMeioDevolveOVolumeAntesDoUltimoSalvamento) {
    Bancada b;
    ligado(b);
    b.estado.set("master.volume", -8, false);
    b.rodar();
    b.relogio.avancar(5000);
    // Ends the state at 5 s with the volume still at -34. The order inside matters: the volume is
    // put back first, and the save that follows then stores -8.
    b.estado.encerrar();
    EXPECT_EQ(b.estado.v("master.volume"), -8);
    EXPECT_EQ(b.volumeSalvo(), -8);
    EXPECT_EQ(b.prefs.sincronizacoes, 1);
    // Goes well past the normal end of the run to show that it has really stopped: no exit code,
    // no closing line, and only the engine's own timer left.
    b.relogio.avancar(30000);
    EXPECT_TRUE(b.codigos.empty());
    EXPECT_EQ(b.lido(), prontoLigado);
    EXPECT_EQ(b.relogio.timersAtivos(), 1);
}

TEST_F(AutoTesteRodada, UmRelatorioSemEscritaFalhaComOMotivoNoRegistro) {
    Bancada b;
    ligado(b);
    b.estado.set("master.volume", -8, false);
    // The folder "falta" is never created, so opening the report for writing fails at the first
    // line, 250 ms in.
    const QString caminho = b.pasta.filePath("falta/autoteste.txt");
    b.rodar(caminho);
    b.relogio.avancar(250);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_NE(erros[0].find("autoteste: não foi possível gravar o relatório " + caminho.toStdString()),
              std::string::npos)
        << erros[0];
    // The failure ends the run straight away: the volume is restored and saved in the same step,
    // without waiting for the 25 s of counting.
    EXPECT_EQ(b.estado.v("master.volume"), -8);
    EXPECT_EQ(b.volumeSalvo(), -8);
    b.relogio.avancar(400);
    // The quit still comes 400 ms later, as in a normal end, but with code 1 even though the
    // engine is on.
    EXPECT_EQ(b.codigos, std::vector<int>{1});
    EXPECT_EQ(b.relogio.timersAtivos(), 1);
}

}  // namespace
