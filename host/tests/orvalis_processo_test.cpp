// The program as a user runs it: its own process on the offscreen platform,
// the real engine library playing into a private PulseAudio null sink for a
// few seconds, asked to quit by SIGTERM as a desktop session does at logout.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <chrono>

#include "falta_pacote.h"
#include "processo_orvalis.h"
#include "pulse_server.h"

namespace {

using namespace std::chrono_literals;
using apoio::ProcessoOrvalis;
using apoio::PulseServer;
using apoio::waitFor;

QString ler(const QString &caminho) { return ProcessoOrvalis::ler(caminho); }

TEST(OrvalisProcesso, TocaNumaSaidaNulaSaiNoSigtermComCodigoZeroENaoRegistraErro) {
    PulseServer pulse;
    if (!pulse.start()) FALTA_PACOTE() << "no PulseAudio server could be started here\n" << pulse.log();

    ProcessoOrvalis app(QStringLiteral(ORVALIS_EXECUTAVEL));
    app.ambiente().insert("PULSE_SERVER", QString::fromStdString(pulse.address()));
    {
        // A stored setup of a catalogue instrument no slot plays: ready once preloaded.
        QSettings preferencias(app.preferencias(), QSettings::IniFormat);
        preferencias.setValue("setups", R"([{"id":"s1","nome":"PALCO","params":{},"piano":"f:cp80","sample":""}])");
    }
    QProcess &orvalis = app.processo();
    ASSERT_TRUE(app.iniciar()) << orvalis.errorString().toStdString();

    // Up and playing: the engine's stream reaches the sink. A loaded machine
    // takes its time to start a sanitizer build.
    EXPECT_TRUE(waitFor([&] { return pulse.playingStreams() > 0 || orvalis.state() != QProcess::Running; }, 60s));
    EXPECT_EQ(orvalis.state(), QProcess::Running) << app.saida();
    EXPECT_GT(pulse.playingStreams(), 0) << app.saida() << pulse.log();
    // A few seconds on, the diagnostics writer has told what it saw.
    const QString registros = app.registros();
    const QString diagnostico = registros + "/diagnostico.txt";
    EXPECT_TRUE(waitFor([&] { return QFileInfo(diagnostico).size() > 0; }, 60s)) << app.saida();
    const QString visto = ler(diagnostico);
    EXPECT_TRUE(visto.contains("\nmotor: LIGADO · estado 1 (1=tocando 2=parado) · tocando=true\n"))
        << visto.toStdString();
    EXPECT_FALSE(visto.contains("\nsaida: —\n")) << visto.toStdString();
    // The saved (here: first-run) piano and sample instruments load into their slots.
    const QRegularExpression carregados(
        QStringLiteral("\nslot PIANO: f:sal4 \"[^\"\n]+\" KMV · \\d+ ZONAS · [^\n]+\n"
                       "slot SAMPLE: f:strings \"[^\"\n]+\" KMV · \\d+ ZONAS · [^\n]+\n"));
    EXPECT_TRUE(waitFor([&] { return carregados.match(ler(diagnostico)).hasMatch(); }, 40s))
        << ler(diagnostico).toStdString();
    EXPECT_TRUE(waitFor([&] { return ler(diagnostico).contains("\nsetups: 1=PALCO\n"); }, 40s))
        << ler(diagnostico).toStdString();

    orvalis.terminate();
    if (!orvalis.waitForFinished(20000)) {
        orvalis.kill();
        orvalis.waitForFinished();
        FAIL() << "did not quit on SIGTERM\n" << app.saida();
    }
    EXPECT_EQ(orvalis.exitStatus(), QProcess::NormalExit) << app.saida();
    EXPECT_EQ(orvalis.exitCode(), 0) << app.saida();

    EXPECT_TRUE(QFileInfo(registros).isDir()) << "start-up points the error log at its folder";
    const QString erros = registros + "/erros.log";
    EXPECT_TRUE(!QFileInfo::exists(erros) || QFileInfo(erros).size() == 0) << ler(erros).toStdString();
}

}  // namespace
