/*
 * Drives Motor against a fake engine and a fake clock, covering start and retry, the 50 ms poll,
 * the return to the foreground, the folders and the recorder. A test scripts the engine through
 * the shared falso, moves relogio forward so that due timers run, then reads the counters in falso
 * and in the fixture and the state in motor. Because Motor takes its time from relogio, limits can
 * be checked to the millisecond.
 */
#include "nucleo/motor/motor.h"
#include "apoio.h"
#include "casa_temporaria.h"
#include "cfg_guardada.h"
#include "nucleo/estado/estado.h"
#include "nucleo/estado/params.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nucleo {

using apoio::falso;

namespace {

// Local time, because the recorder test expects the same wall-clock digits in the file name
// whatever the machine's time zone.
const std::int64_t kInicio = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)).toMSecsSinceEpoch();

class MotorTeste : public apoio::ComSupervisaoFalsa {
protected:
    void SetUp() override {
        ComSupervisaoFalsa::SetUp();
        ganchar(motor);
    }

    void ganchar(Motor &m) {
        m.ganchos().recolocarInstrumentos = [this] { ++recolocacoes; };
        m.ganchos().coletar = [this] { ++coletas; };
        m.ganchos().erro = [this](std::exception_ptr e) { erros.push_back(apoio::textoDe(e)); };
    }

    // relogio and estado come before motor because its constructor takes both, and members are
    // built in declaration order and destroyed in reverse.
    apoio::RelogioFalso relogio{kInicio};
    Estado estado;
    Motor motor{estado, relogio};
    int recolocacoes = 0, coletas = 0;
    std::vector<std::string> erros;
};

TEST_F(MotorTeste, UmaPartidaQueFalhaETentadaACadaDoisSegundosEAQueDaCertoRepoeOsInstrumentos) {
    // Results are used up one per start: -2, then -1, and the third attempt, with the list empty,
    // succeeds.
    falso.resultadosInit = {-2, -1};
    EXPECT_FALSE(motor.ligar());
    EXPECT_TRUE(motor.tentou());
    EXPECT_EQ(motor.erroMotor(), "não foi possível abrir a saída de áudio (código -2)");
    EXPECT_FALSE(motor.saidaRodando());

    relogio.avancar(1999);
    EXPECT_EQ(falso.blocosPedidos.size(), 1u);
    relogio.avancar(1);
    EXPECT_EQ(falso.blocosPedidos.size(), 2u);
    EXPECT_EQ(motor.erroMotor(), "não foi possível abrir a saída de áudio (código -1)");
    EXPECT_FALSE(motor.ligado());

    relogio.avancar(2000);
    EXPECT_TRUE(motor.ligado());
    EXPECT_EQ(motor.erroMotor(), std::nullopt);
    EXPECT_EQ(falso.rodas, 1);
    EXPECT_EQ(recolocacoes, 1);

    // Success ends the retries: five more intervals bring no fourth request.
    relogio.avancar(10000);
    EXPECT_EQ(falso.blocosPedidos.size(), 3u);
    EXPECT_EQ(falso.rodas, 1);
}

TEST_F(MotorTeste, APrimeiraPartidaEnviaCadaParametroUmaVezELeOQueODispositivoConcedeu) {
    EXPECT_TRUE(motor.ligar());
    // A second call on a running engine reports success without another request, so the list below
    // holds one block.
    EXPECT_TRUE(motor.ligar());
    EXPECT_EQ(falso.blocosPedidos, std::vector<int>{256});
    EXPECT_EQ(falso.androidModo, 1);
    EXPECT_EQ(motor.taxa(), 44100);
    EXPECT_EQ(motor.blocoAudio(), 512);
    // 512 frames at 44100 Hz would be about 11.61 ms, outside this tolerance, so the latency is a
    // reading of its own and not worked out from the block.
    EXPECT_NEAR(motor.latenciaMs(), 11.6, 1e-5);
    EXPECT_TRUE(motor.saidaRodando());
    EXPECT_TRUE(estado.porta().ligado());
    const auto doMotor = std::count_if(params().begin(), params().end(), [](const Param &p) { return p.motor >= 0; });
    EXPECT_EQ(falso.parametros, doMotor + 5);  // and the five voice limits
    EXPECT_EQ(falso.rodas, 1);
    // Instruments are put back after a start that followed a failure; a first start that works
    // leaves the hook uncalled.
    EXPECT_EQ(recolocacoes, 0);
}

TEST_F(MotorTeste, OBlocoConfiguradoFicaNumaFaixaQueOMotorPodeUsar) {
    struct Caso {
        Json buffer;
        int pedido;
    };
    // Numbers are held to 32..4096, so 100000 asks for 4096 and 0 for 32; text is no number and
    // gives the default 256.
    for (const Caso &c : {Caso{1024, 1024}, Caso{128, 128}, Caso{100000, 4096}, Caso{0, 32}, Caso{"grande", 256}}) {
        falso.blocosPedidos.clear();
        Estado e;
        apoio::cfgGuardada(e.cfg, {{"buffer", c.buffer}});
        e.cfg.definir("androidBaixa", false, false);
        Motor m(e, relogio);
        ASSERT_TRUE(m.ligar());
        EXPECT_EQ(falso.blocosPedidos, std::vector<int>{c.pedido}) << c.buffer;
        EXPECT_EQ(falso.androidModo, 0);
    }
}

TEST_F(MotorTeste, UmMotorComOutroTamanhoDeRegiaoEDesligadoENuncaTentadoDeNovo) {
    // The first failure sets a retry going; the second start opens but meets the wrong region
    // size, which must also end that retry.
    falso.resultadosInit = {-2};
    falso.tamanhoRegiao = 372;
    EXPECT_FALSE(motor.ligar());
    relogio.avancar(2000);
    EXPECT_EQ(falso.desligamentos, 1);
    EXPECT_FALSE(motor.ligado());
    EXPECT_EQ(motor.erroMotor(),
              "núcleo de áudio desatualizado (região de 372 bytes, o app espera 376) — recompile o app");
    relogio.avancar(10000);
    EXPECT_EQ(falso.blocosPedidos.size(), 2u);
    EXPECT_EQ(relogio.timersAtivos(), 0);
    EXPECT_EQ(falso.rodas, 0);
}

TEST_F(MotorTeste, ALeituraPeriodicaReiniciaUmaSaidaParadaNoMaximoUmaVezPorSegundo) {
    ASSERT_TRUE(motor.ligar());
    falso.estado = SE_STATE_STOPPED;
    relogio.avancar(2500);  // polls at 50, 100, ... 2500 ms
    EXPECT_EQ(motor.ticks().valor(), 50);
    // More than 1000 ms must have passed since the last restart: at 1050 exactly 1000 have, so the
    // restart waits for the poll at 1100, and likewise 2100 gives way to 2150.
    EXPECT_EQ(falso.retomadas, 3);  // at 50, 1100 and 2150 ms
    EXPECT_FALSE(motor.saidaRodando());
    falso.estado = SE_STATE_RUNNING;
    relogio.avancar(50);
    EXPECT_TRUE(motor.saidaRodando());
    EXPECT_EQ(falso.retomadas, 3);
}

TEST_F(MotorTeste, OsMedidoresSeguemOMotorComPonteirosQueCaem) {
    ASSERT_TRUE(motor.ligar());
    falso.medidores = {1.0f, 0.5f, 3.0f, 1.0f, 2.4f, 3.6f, 0, 7, 0.25f, 12.5f, 9, 9, 2, 0, 0.8f};
    relogio.avancar(50);
    const Medidores &m = motor.medidores();
    EXPECT_DOUBLE_EQ(m.picoE, 1.0);
    EXPECT_DOUBLE_EQ(m.picoD, 0.5);
    EXPECT_DOUBLE_EQ(m.compressor, 3.0);
    EXPECT_TRUE(m.clip);
    // Voice counts arrive as floats and are rounded to the nearest: 2.4 gives 2 and 3.6 gives 4.
    EXPECT_EQ(m.vozes, (std::array<int, 4>{2, 4, 0, 7}));
    EXPECT_DOUBLE_EQ(m.carga, 0.25);
    EXPECT_DOUBLE_EQ(m.memoriaMiB, 12.5);
    EXPECT_NEAR(m.cargaMax, 0.8, 1e-6);
    EXPECT_EQ(m.sobrecargas, 2);
    EXPECT_EQ(m.ultimoProblemaMs, kInicio + 50);

    falso.medidores[SE_METER_PEAK_L] = falso.medidores[SE_METER_PEAK_R] = falso.medidores[SE_METER_CLIP] =
        falso.medidores[SE_METER_LOAD_MAX] = 0;
    relogio.avancar(50);
    // With zeros coming in, a peak keeps 0.82 of its value per poll and the load maximum 0.97,
    // while clip drops at once. On the right, 0.5 becomes 0.41.
    EXPECT_DOUBLE_EQ(m.picoE, 0.82);
    EXPECT_DOUBLE_EQ(m.picoD, 0.41);
    EXPECT_NEAR(m.cargaMax, 0.8 * 0.97, 1e-6);
    EXPECT_FALSE(m.clip);
    relogio.avancar(50);
    EXPECT_DOUBLE_EQ(m.picoE, 0.82 * 0.82);
    EXPECT_EQ(m.ultimoProblemaMs, kInicio + 50);

    falso.medidores[SE_METER_LATE] = 1;
    relogio.avancar(50);
    EXPECT_EQ(m.atrasos, 1);
    EXPECT_EQ(m.ultimoProblemaMs, kInicio + 200);

    // A steady level holds the needle still, poll after poll.
    falso.medidores[SE_METER_PEAK_L] = 0.5f;
    // The needle had fallen to 0.82 cubed, about 0.551. Its next step would be 0.452, below the
    // 0.5 being fed, so the level wins; in the later polls 0.5 x 0.82 = 0.41 loses again.
    for (int n = 0; n < 3; ++n) {
        relogio.avancar(50);
        EXPECT_DOUBLE_EQ(m.picoE, 0.5) << n;
    }
}

TEST_F(MotorTeste, ALeituraPeriodicaCopiaOOsciloscopioEColetaACadaQuadragesimoTique) {
    // More samples than are kept: the copy ends at index 255, value 0.255.
    for (int i = 0; i < 300; ++i) falso.escopo.push_back(static_cast<float>(i) / 1000.0f);
    ASSERT_TRUE(motor.ligar());
    EXPECT_EQ(motor.ticks().valor(), 0);
    // 39 polls stop one tick short of the collection; the next makes it 40, and 40 more reach 80.
    relogio.avancar(39 * 50);
    EXPECT_EQ(motor.escopo().front(), 0.0f);
    EXPECT_EQ(motor.escopo().back(), 0.255f);
    EXPECT_EQ(coletas, 0);
    relogio.avancar(50);
    EXPECT_EQ(coletas, 1);
    relogio.avancar(40 * 50);
    EXPECT_EQ(coletas, 2);
}

TEST_F(MotorTeste, NadaQueALigacaoLancaEscapaDaLeituraPeriodicaOuDaVoltaAoPrimeiroPlano) {
    ASSERT_TRUE(motor.ligar());
    tabela_.se_meters = nullptr;
    // Ten polls fail here, yet the hook hears of the missing function once.
    EXPECT_NO_THROW(relogio.avancar(500));
    ASSERT_EQ(erros.size(), 1u);  // once, not every 50 ms
    EXPECT_NE(erros[0].find("se_meters"), std::string::npos) << erros[0];

    tabela_.se_estado = nullptr;
    EXPECT_NO_THROW(motor.retomar());
    EXPECT_EQ(erros.size(), 2u);
}

TEST_F(MotorTeste, AVoltaAoPrimeiroPlanoLigaUmMotorDesligado) {
    const nativo::Funcoes semMotor;
    nativo::usarTabela(&semMotor);
    EXPECT_NO_THROW(motor.retomar());
    EXPECT_FALSE(motor.ligado());
    EXPECT_TRUE(motor.tentou());
    ASSERT_TRUE(motor.erroMotor());
    // rfind from position 0 can match just at the start, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(motor.erroMotor()->rfind("falha ao iniciar o motor: ", 0), 0u) << *motor.erroMotor();

    nativo::usarTabela(&tabela_);
    // The clock has not moved since the failure, so this start comes from retomar and not from the
    // two-second retry.
    motor.retomar();
    EXPECT_TRUE(motor.ligado());
    EXPECT_EQ(motor.erroMotor(), std::nullopt);
}

TEST_F(MotorTeste, AVoltaAoPrimeiroPlanoReiniciaUmaSaidaParada) {
    ASSERT_TRUE(motor.ligar());
    falso.estado = SE_STATE_STOPPED;
    motor.retomar();
    EXPECT_EQ(falso.retomadas, 1);
    EXPECT_FALSE(motor.saidaRodando());
    falso.estado = SE_STATE_RUNNING;
    motor.retomar();
    EXPECT_EQ(falso.retomadas, 1);
    EXPECT_TRUE(motor.saidaRodando());
}

// The user's folders, inside a temporary home.
class MotorPastasTeste : public MotorTeste {
protected:
    // Built after the base's motor, so the paths expected below hold because Motor looks the
    // folders up when asked, not when constructed.
    apoio::CasaTemporaria casa_;
};

TEST_F(MotorPastasTeste, AsPastasSaoCriadasEmDocumentosEDadosDoAplicativo) {
    const std::string gravacoes = apoio::esperar(motor.pastaGravacoes());
    EXPECT_EQ(gravacoes, (casa_.caminho() + "/Documents/Orvalis").toStdString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(gravacoes)).isDir());
    const std::string registros = apoio::esperar(motor.pastaRegistros());
    EXPECT_EQ(registros.rfind(casa_.caminho().toStdString() + "/.local/share/", 0), 0u) << registros;
    EXPECT_TRUE(QString::fromStdString(registros).endsWith("/registros"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(registros)).isDir());
}

TEST_F(MotorPastasTeste, OGravadorSoRodaComOMotorLigado) {
    apoio::esperar(motor.alternarGravacao());
    EXPECT_FALSE(motor.gravando());
    EXPECT_EQ(falso.recStarts, 0);

    ASSERT_TRUE(motor.ligar());
    apoio::esperar(motor.alternarGravacao());
    EXPECT_TRUE(motor.gravando());
    // The stop is checked with the clock moved on, so its future is kept, 200 ms pass, and then it
    // is awaited.
    const auto parada = motor.alternarGravacao();
    relogio.avancar(200);
    apoio::esperar(parada);
    EXPECT_FALSE(motor.gravando());
    ASSERT_TRUE(motor.ultimaGravacao().valor());
    const QFileInfo arquivo(QString::fromStdString(*motor.ultimaGravacao().valor()));
    EXPECT_EQ(arquivo.absolutePath(), casa_.caminho() + "/Documents/Orvalis");
    // The clock still stood at kInicio when recording began, hence these digits; the 200 ms of the
    // stop stay within the same second.
    EXPECT_EQ(arquivo.fileName(), "REC-20260314-150926.wav");
    // 44 bytes is the size of a plain WAV header, so the file holds no audio.
    EXPECT_EQ(arquivo.size(), 44);
}

}  // namespace

}  // namespace nucleo
