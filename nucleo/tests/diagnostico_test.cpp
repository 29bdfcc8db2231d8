/*
 * Checks the diagnostic text line by line and the writer that puts it on disk. The first fixture
 * fills state, engine, errors and device list by hand and compares the lines they give; the last
 * one reaches its state through real loads, saves and presets. Between them, the output name is
 * tested for how often the engine is asked, and the writer for when it writes and on which thread.
 * Time comes from a fake clock, so intervals are exact and a test moves them forward itself.
 */
#include "nucleo/servicos/diagnostico.h"
#include "apoio.h"
#include "biblioteca_teste.h"
#include "disco_preferencias.h"
#include "motor_falso.h"
#include "nucleo/base/erros.h"
#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/motor/motor.h"
#include "preferencias_memoria.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nucleo {

using apoio::falso;

namespace {

// The final line break adds no empty entry, so whole lists can be compared without a trailing
// blank.
std::vector<std::string> linhasDe(const std::string &texto) {
    std::vector<std::string> r;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

class DiagnosticoTeste : public apoio::ComSupervisaoFalsa {
protected:
    diagnostico::Fontes fontes() { return {estado, motor, erros, "Null Output", {}, std::nullopt, Bt::desligado, {}}; }

    // The order matters: Estado is built on the clock, and Motor on both, so each has to exist
    // before the next and outlive it.
    apoio::RelogioFalso relogio{1'000'000};
    Estado estado{relogio};
    Motor motor{estado, relogio};
    Erros erros;
};

TEST_F(DiagnosticoTeste, OTextoContaOSistemaInteiroLinhaALinha) {
    falso.info[SE_INFO_PRIORITY] = 20;  // RealtimeKit made the audio thread real-time
    falso.info[SE_INFO_PRIORITY_SOURCE] = 2;
    ASSERT_TRUE(motor.ligar());
    // The expected lines show where these land: 0.5 and 0.25 are the peaks, then come the voices
    // 3, 1, 0 and 2, a load of 12.3%, 512 MB, the two glitch counts, 2 and 1, which add up to 3,
    // and a peak load of 46%.
    falso.medidores = {0.5f, 0.25f, 0, 0, 3, 1, 0, 2, 0.123f, 512.4f, 0, 0, 2, 1, 0.456f, 0};
    relogio.avancar(50);
    estado.editado = true;
    estado.set("organ.on", 1);
    // A loading slot shows its progress rounded, 0.426 as 43%, before the detail text.
    estado.slot(nucleo::slotPiano) = SlotInfo{"f:sal4", "Salamander", "16 camadas", true, 0.426, std::nullopt};
    estado.slot(nucleo::slotSynthB) = SlotInfo{"u:pad", "Pad", "", false, 0, "arquivo ruim"};
    Preset igreja;
    igreja.nome = "Igreja";
    igreja.orgao = "u:orgao";
    Preset baile;
    baile.nome = "Baile";
    estado.setups[0] = igreja;
    // Setups are printed counting from 1 and empty places are skipped, so indexes 0 and 2 appear
    // as 1 and 3.
    estado.setups[2] = baile;
    estado.telaTravada = true;
    estado.midi().tickRelogio();  // an external clock that has just ticked
    // Eight messages go in and the text keeps the last six, m3 to m8, oldest first.
    for (int k = 1; k <= 8; ++k) estado.midi().linhasMonitor.push_back("m" + std::to_string(k));
    // An error of several lines is cut to its first, as a break inside it would split the report
    // line.
    erros.registrar("disco cheio\ndetalhe", "", "assincrono");

    diagnostico::Fontes f = fontes();
    f.dispositivos = {{"a", "Keystation", TipoDispositivo::outro, Conexao::conectado, "USB"},
                      {"b", "Piano BLE", TipoDispositivo::bluetooth, Conexao::desconectado, ""}};
    f.estadoBt = Bt::procurando;
    f.msgBt = "Teclado: não conectou (x).";
    Biblioteca bib;
    // Being in this map is what makes an instrument loaded, so records without regions or samples
    // will do. Igreja names u:orgao, which is not here, and is marked as not loaded; Baile is not.
    for (const char *ref : {"f:sal4", "f:strings"})
        bib.carregados[ref] = std::make_shared<InstrumentoCarregado>(
            ref, ref, std::vector<formatos::Regiao>{}, std::vector<formatos::Regiao>{}, std::vector<SampleNativo>{});
    estado.definirBiblioteca(&bib);
    const std::vector<std::string> linhas = linhasDe(diagnostico::texto(f));

    ASSERT_FALSE(linhas.empty());
    // The first line holds the current time and the system, so only its shape can be checked, with
    // three or six digits for the fraction.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^Orvalis · \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.(\\d{3}|\\d{6}) · linux .+$"))
            .match(QString::fromStdString(linhas[0]))
            .hasMatch())
        << linhas[0];
    // The rest is compared as one list, so a line added, lost or moved fails here as well. The
    // block time follows from the format: 512 / 44100 s is 11.6 ms.
    EXPECT_EQ(std::vector<std::string>(linhas.begin() + 1, linhas.end()),
              (std::vector<std::string>{
                  "motor: LIGADO · estado 1 (1=tocando 2=parado) · tocando=true",
                  "formato: 44100 Hz · bloco 512 · 11.6 ms",
                  "thread de audio: tempo real, prioridade 20 (RealtimeKit)",
                  "saida: Null Output",
                  "android: ",
                  "master -2.4 dB · programa f01 (editado)",
                  "slot PIANO: f:sal4 \"Salamander\" CARREGANDO 43% 16 camadas",
                  "slot SAMPLE:  \"—\" ",
                  "slot SYNTH · CAMADA B: u:pad \"Pad\" ERRO: arquivo ruim ",
                  "motores: piano=on nivel 8.2 · organ=on nivel 9.0 · synth=off nivel 7.5 · sample=off nivel 7.0 · "
                  "synth osc=on camadaA=off camadaB=off",
                  "setups: 1=Igreja(nao carregado) · 3=Baile",
                  "vozes: piano 3 orgao 1 synth 0 sample 2 · pico L 0.500 R 0.250 · cpu 12.3% (pico 46%) · ram 512 MB",
                  "estalos provaveis: 3 (sobrecarga do motor 2 · atraso do sistema 1)",
                  "pedal/relogio: meio-pedal on · sostenuto 0 nota(s) presa(s) · clock externo ATIVO 124.0 BPM · tela "
                  "TRAVADA",
                  "erros do app: 1 · ultimo: [assincrono] disco cheio",
                  "bluetooth: procurando · Teclado: não conectou (x).",
                  "midi: ok · Keystation [outro] (conectado) | Piano BLE [bluetooth]",
                  "ultimas mensagens: m3 ; m4 ; m5 ; m6 ; m7 ; m8",
              }));
}

TEST_F(DiagnosticoTeste, UmSistemaQuietoComOMotorDesligadoDaSuasLinhasCurtas) {
    diagnostico::Fontes f = fontes();
    // With the engine off the route gives the dash that the output line shows.
    f.rota = diagnostico::Rota(relogio).ler(motor.ligado());
    f.erroMidi = "MIDI indisponível";
    const std::vector<std::string> linhas = linhasDe(diagnostico::texto(f));
    // These lines are looked up one at a time, so their order is not checked, but each must match
    // exactly, down to the space that stays where a value is empty.
    for (const std::string esperada :
         {"motor: DESLIGADO · estado 0 (1=tocando 2=parado) · tocando=false", "formato: 48000 Hz · bloco 0 · 0.0 ms",
          "thread de audio: —", "saida: —", "setups: ", "erros do app: 0", "bluetooth: desligado",
          "midi: MIDI indisponível · ", "ultimas mensagens: ",
          "pedal/relogio: meio-pedal on · sostenuto 0 nota(s) presa(s) · clock externo parado · "
          "tela livre"})
        EXPECT_NE(std::find(linhas.begin(), linhas.end(), esperada), linhas.end()) << esperada;
    // The second synth layer had a line of its own in the full report because its slot was filled;
    // left empty, it has none.
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(), [](const std::string &l) { return l.starts_with("slot "); }),
              2);
}

// A write that failed is said until one goes through.
TEST_F(DiagnosticoTeste, UmaGravacaoQueFalhouTemSuaLinha) {
    // Builds the whole report anew on each call, so every check sees the state as it is then. An
    // empty result means that the line is absent.
    const auto linhaDeGravacao = [&] {
        for (const std::string &l : linhasDe(diagnostico::texto(fontes())))
            if (l.starts_with("gravacao")) return l;
        return std::string();
    };
    EXPECT_EQ(linhaDeGravacao(), "");
    estado.falhasAoGravar.incrementar();
    estado.falhasAoGravar.incrementar();
    estado.erroAoGravar = std::string("não foi possível gravar /x/Orvalis.ini (disco cheio)");
    EXPECT_EQ(linhaDeGravacao(), "gravacao: FALHOU (2x) · não foi possível gravar /x/Orvalis.ini (disco cheio)");
    // The error text alone decides whether the line appears: the counter still stands at 2 here,
    // and the line is gone.
    estado.erroAoGravar = std::nullopt;
    EXPECT_EQ(linhaDeGravacao(), "");
}

TEST_F(DiagnosticoTeste, ONomeDaSaidaEPerguntadoNoMaximoUmaVezPorSegundo) {
    ASSERT_TRUE(motor.ligar());
    diagnostico::Rota rota(relogio);
    falso.rota = "Saída \xff HDMI";
    // The stray 0xff is not valid UTF-8 and becomes U+FFFD, whose encoding is the three bytes ef
    // bf bd; the text around it stays.
    EXPECT_EQ(rota.ler(true), "Saída \xef\xbf\xbd HDMI") << "malformed bytes are replaced";
    falso.rota = "USB";
    // At 999 ms the kept name is still returned although the engine has a new one; one more
    // millisecond completes the second and it is asked again.
    relogio.avancar(999);
    EXPECT_EQ(rota.ler(true), "Saída \xef\xbf\xbd HDMI");
    EXPECT_EQ(falso.leiturasRota, 1);
    relogio.avancar(1);
    EXPECT_EQ(rota.ler(true), "USB");
    falso.rota.clear();
    relogio.avancar(1000);
    EXPECT_EQ(rota.ler(true), "—");
    EXPECT_EQ(rota.ler(false), "—");
    // The reads fell at 0, 1000 and 2000 ms. The call with the engine off returned the dash
    // without asking.
    EXPECT_EQ(falso.leiturasRota, 3);
}

TEST(DiagnosticoEscritor, EscreveSoQuandoAlgoAlemDaHoraMudou) {
    QTemporaryDir tmp;
    const std::filesystem::path arquivo = std::filesystem::path(tmp.path().toStdString()) / "diagnostico.txt";
    apoio::RelogioFalso relogio{0};
    int hora = 0, leituras = 0;
    std::string resto = "motor: LIGADO\n";
    // The first line changes at each reading and resto only when the test says so, which separates
    // a passing hour from a real change.
    diagnostico::Escritor escritor(
        [&] {
            ++leituras;
            return "hora " + std::to_string(++hora) + "\n" + resto;
        },
        [&] {
            Promessa<std::string> p;
            // Fulfilled before the task is handed over, so the folder is known at once and no tick
            // has to wait for it.
            p.cumprir(tmp.path().toStdString());
            return p.tarefa();
        });
    escritor.iniciar(relogio);
    escritor.iniciar(relogio);  // one writer, whatever the calls

    // One millisecond short of the 3000 ms interval. Waiting for pending writes first makes the
    // missing file mean that none was asked for, not that it was late.
    relogio.avancar(2999);
    escritor.sincronizar();
    EXPECT_FALSE(std::filesystem::exists(arquivo));
    relogio.avancar(1);
    escritor.sincronizar();
    std::ifstream primeiro(arquivo);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(primeiro), {}), "hora 1\nmotor: LIGADO\n");
    // With the file gone, any later write shows by its mere existence, whatever its content.
    std::filesystem::remove(arquivo);

    // Two ticks pass, and both readings differ from the written text in the hour line alone.
    relogio.avancar(6000);
    escritor.sincronizar();
    EXPECT_FALSE(std::filesystem::exists(arquivo)) << "only the time changed";
    resto = "motor: DESLIGADO\n";
    relogio.avancar(3000);
    escritor.sincronizar();
    std::ifstream segundo(arquivo);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(segundo), {}), "hora 4\nmotor: DESLIGADO\n");
    // One reading for each 3000 ms of the 12000 that passed. A second timer from the repeated
    // iniciar would have doubled this.
    EXPECT_EQ(leituras, 4);
}

// A disk that holds its writes leaves the ticks turning; what was handed over
// reaches the disk from the worker, and is written before the writer goes.
TEST(DiagnosticoEscritor, DiscoLentoNaoPrendeOsTiques) {
    apoio::DiscoPreferenciasTeste disco;
    apoio::RelogioFalso relogio{0};
    int leituras = 0;
    {
        diagnostico::Escritor escritor([&] { return "hora\nleitura " + std::to_string(++leituras) + "\n"; },
                                       [] {
                                           Promessa<std::string> p;
                                           p.cumprir("/registros");
                                           return p.tarefa();
                                       },
                                       std::make_unique<apoio::DiscoPreferenciasTeste>(disco));
        escritor.iniciar(relogio);
        // Closed before the first tick, so that the very first write is the one that hangs.
        disco.fechar();
        relogio.avancar(3000);
        // Waits until the worker is inside the first write. Without this the later ticks could
        // come before it had started, and the test would not show a tick passing a blocked disk.
        disco.esperarEscrita();
        relogio.avancar(3000);
        relogio.avancar(3000);
        EXPECT_EQ(leituras, 3) << "the ticks went on while the disk held the first write";
        EXPECT_EQ(disco.valor("/registros/diagnostico.txt"), std::nullopt);
        // Must come before the scope ends, because the writer finishes its pending text as it is
        // destroyed and would otherwise be waiting for a closed disk.
        disco.abrir();
    }
    // The newest text wins: what was read on the third tick is on disk, although it was handed
    // over while the first write was still held.
    EXPECT_EQ(disco.valor("/registros/diagnostico.txt"), "hora\nleitura 3\n");
    for (const std::thread::id t : disco.threads()) EXPECT_NE(t, std::this_thread::get_id());
}

// The program, slot and setup lines as the player's own steps leave them:
// loads held, ended and failed, a program saved, edited and loaded again,
// setups whose instruments are in the library or not yet.
class DiagnosticoDoUso : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so prefs and lib, which estado is given as plain
    // pointers, are still there when it goes.
    apoio::MotorFalso motorFalso;
    apoio::RelogioFalso relogio{1'000'000};
    apoio::PreferenciasMemoria prefs;
    apoio::BibliotecaDeTeste lib{{{"a", "Piano A", 12}, {"b", "Cordas", 3}, {"c", "Orgao", 1}}};
    Estado estado{relogio};
    Motor motor{estado, relogio};
    Erros erros;

    void SetUp() override {
        // The slot lines hold translated words such as ZONAS, and the language is shared by the
        // process, so it is set before each test.
        Idioma::definir(std::string_view("pt"));
        estado.definirPreferencias(&prefs);
        estado.definirBiblioteca(&lib.b);
        // The library does not know the slots; it asks the state through this callback which
        // references are in use.
        lib.b.referenciasEmUso = [this] { return estado._refsEmUso(); };
        lib.b.orcamentoRam = 2e9;
        estado.porta().ligar();
    }
    void TearDown() override {
        // Ends loads a test may have left held, then lets the event loop run so that their results
        // arrive while the fixture still exists.
        for (const char *id : {"a", "b", "c"}) lib.terminar(id);
        apoio::rodarPor(30);
    }

    // From the program line to the last slot line, then the setups line.
    std::vector<std::string> linhas() {
        const diagnostico::Fontes f{estado, motor, erros, "—", {}, std::nullopt, Bt::desligado, {}};
        std::vector<std::string> r;
        // Picks lines by prefix and keeps their order, so the checks stay unaffected by changes in
        // the other parts of the report.
        for (const std::string &l : linhasDe(diagnostico::texto(f)))
            if (l.starts_with("master ") || l.starts_with("slot ") || l.starts_with("setups:")) r.push_back(l);
        return r;
    }
};

TEST_F(DiagnosticoDoUso, ProgramaSlotsESetupsComoOUsoOsDeixa) {
    // Held before they are requested, so both loads stay at 0% and the report can be read halfway
    // through.
    lib.segurar("a");
    lib.segurar("b");
    const Tarefa<void> piano = estado.definirInstrumento(nucleo::slotPiano, "f:a");
    const Tarefa<void> sample = estado.definirInstrumento(nucleo::slotSample, "f:b");
    // An instrument chosen away from the program edits it.
    EXPECT_EQ(linhas(), (std::vector<std::string>{
                            "master -2.4 dB · programa f01 (editado)",
                            "slot PIANO: f:a \"Piano A\" CARREGANDO 0% ",
                            "slot SAMPLE: f:b \"Cordas\" CARREGANDO 0% ",
                            "setups: ",
                        }));

    // The loads have to be released before the waits below, which could not end while they are
    // held. A failed load ends its task too, and leaves its message in the slot.
    lib.terminar("a");
    lib.falhar("b", "arquivo ruim");
    apoio::esperar(piano);
    apoio::esperar(sample);
    // salvarSetup turns the name into capitals, PALCO in the report, while the Igreja put straight
    // into the array keeps its spelling.
    ASSERT_TRUE(estado.salvarSetup(0, "Palco"));
    const Preset ensaio = estado.salvarComo("Ensaio");
    Preset outro;
    outro.nome = "Igreja";
    // Piano and sample are emptied so that the organ f:c alone decides whether this setup counts
    // as loaded.
    outro.piano = "";
    outro.sample = "";
    outro.orgao = "f:c";
    estado.setups[3] = outro;
    // A change made after saving, so the line carries the new program's id and is still marked as
    // edited.
    estado.set("organ.on", 1);
    EXPECT_EQ(linhas(), (std::vector<std::string>{
                            "master -2.4 dB · programa " + ensaio.id + " (editado)",
                            "slot PIANO: f:a \"Piano A\" KMV · 12 ZONAS · 2 KB",
                            "slot SAMPLE: f:b \"Cordas\" ERRO: arquivo ruim ",
                            "setups: 1=PALCO(nao carregado) · 4=Igreja(nao carregado)",
                        }));

    // The program again: no longer edited; the setups' instruments preloaded.
    apoio::esperar(estado.aplicarPreset(ensaio.id));
    // Loads what the setups name, including f:b, whose earlier failure does not stop another try;
    // with that, both lose their mark.
    apoio::esperar(estado.preCarregar());
    const std::vector<std::string> depois = linhas();
    // An assertion rather than an expectation, since the lines below index up to 3.
    ASSERT_EQ(depois.size(), 4u);
    EXPECT_EQ(depois[0], "master -2.4 dB · programa " + ensaio.id);
    EXPECT_EQ(depois[3], "setups: 1=PALCO · 4=Igreja");
}

}  // namespace

}  // namespace nucleo
