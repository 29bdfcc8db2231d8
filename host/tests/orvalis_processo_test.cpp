// The program as a user runs it: its own process on the offscreen platform,
// the real engine library playing into a private PulseAudio null sink for a
// few seconds, asked to quit by SIGTERM as a desktop session does at logout.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>

#include "pulse_server.h"

namespace {

using namespace std::chrono_literals;
using apoio::PulseServer;
using apoio::waitFor;

QString ler(const QString &caminho) {
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

TEST(OrvalisProcesso, TocaNumaSaidaNulaSaiNoSigtermComCodigoZeroENaoRegistraErro) {
    PulseServer pulse;
    if (!pulse.start()) GTEST_SKIP() << "no PulseAudio server could be started here\n" << pulse.log();

    QTemporaryDir casa;  // the user's settings, library and logs stay untouched
    ASSERT_TRUE(casa.isValid());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("HOME", casa.path());
    ambiente.insert("XDG_CONFIG_HOME", casa.filePath("config"));
    ambiente.insert("XDG_DATA_HOME", casa.filePath("dados"));
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    ambiente.insert("PULSE_SERVER", QString::fromStdString(pulse.address()));
    for (const char *fora : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "ORVALIS_JANELA"})
        ambiente.remove(fora);
    {
        // A stored setup of a catalogue instrument no slot plays: ready once preloaded.
        QSettings preferencias(casa.filePath("config/Orvalis/Orvalis.ini"), QSettings::IniFormat);
        preferencias.setValue("setups", R"([{"id":"s1","nome":"PALCO","params":{},"piano":"f:cp80","sample":""}])");
    }
    const QString saida = casa.filePath("saida.txt");
    QProcess orvalis;
    orvalis.setProcessEnvironment(ambiente);
    orvalis.setProcessChannelMode(QProcess::MergedChannels);
    orvalis.setStandardOutputFile(saida);
    orvalis.start(QStringLiteral(ORVALIS_EXECUTAVEL), {});
    ASSERT_TRUE(orvalis.waitForStarted(5000)) << orvalis.errorString().toStdString();

    // Up and playing: the engine's stream reaches the sink. A loaded machine
    // takes its time to start a sanitizer build.
    EXPECT_TRUE(waitFor([&] { return pulse.playingStreams() > 0 || orvalis.state() != QProcess::Running; }, 20s));
    EXPECT_EQ(orvalis.state(), QProcess::Running) << ler(saida).toStdString();
    EXPECT_GT(pulse.playingStreams(), 0) << ler(saida).toStdString() << pulse.log();
    // A few seconds on, the diagnostics writer has told what it saw.
    const QString registros = casa.filePath("dados/Orvalis/registros");
    const QString diagnostico = registros + "/diagnostico.txt";
    EXPECT_TRUE(waitFor([&] { return QFileInfo(diagnostico).size() > 0; }, 20s)) << ler(saida).toStdString();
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
        FAIL() << "did not quit on SIGTERM\n" << ler(saida).toStdString();
    }
    EXPECT_EQ(orvalis.exitStatus(), QProcess::NormalExit) << ler(saida).toStdString();
    EXPECT_EQ(orvalis.exitCode(), 0) << ler(saida).toStdString();

    EXPECT_TRUE(QFileInfo(registros).isDir()) << "start-up points the error log at its folder";
    const QString erros = registros + "/erros.log";
    EXPECT_TRUE(!QFileInfo::exists(erros) || QFileInfo(erros).size() == 0) << ler(erros).toStdString();
}

}  // namespace
