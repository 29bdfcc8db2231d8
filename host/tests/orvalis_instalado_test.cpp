// The program installed as a user installs it: `cmake --install` of this
// build into a throwaway prefix, then the menu entry and its icon, and the
// installed program started from a folder of its own, away from the build,
// with the real engine playing into a private PulseAudio null sink.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>

#include "falta_pacote.h"
#include "processo_orvalis.h"
#include "pulse_server.h"

namespace {

using namespace std::chrono_literals;
using apoio::ProcessoOrvalis;
using apoio::waitFor;

// A program run to its end: whether it gave 0, and all it printed.
struct Execucao {
    bool ok = false;
    QString saida;
};
Execucao rodar(const QString &programa, const QStringList &argumentos) {
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(120000)) return {false, programa + ": " + processo.errorString()};
    return {processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0,
            QString::fromUtf8(processo.readAll())};
}

class OrvalisInstalado : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(prefixo_.isValid());
        const Execucao instalacao = rodar(QStringLiteral(CMAKE_PROGRAMA),
                                          {"--install", QStringLiteral(PASTA_BUILD), "--prefix", prefixo_.path()});
        ASSERT_TRUE(instalacao.ok) << instalacao.saida.toStdString();
    }
    QString instalado(const QString &caminho) const { return prefixo_.filePath(caminho); }
    QString programa() const { return instalado(QStringLiteral(PASTA_BIN "/Orvalis")); }
    QString dados(const QString &caminho) const { return instalado(QStringLiteral(PASTA_DADOS "/") + caminho); }

    QTemporaryDir prefixo_;
};

TEST_F(OrvalisInstalado, EntradaDoMenuValidaComOProgramaEOIconeEmCadaTamanho) {
    const QString entrada = dados("applications/orvalis.desktop");
    const QString texto = ProcessoOrvalis::ler(entrada);
    EXPECT_TRUE(texto.contains("\nExec=" + programa() + "\n")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("\nIcon=orvalis\n")) << texto.toStdString();

    const QString validador = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validador.isEmpty()) FALTA_PACOTE() << "desktop-file-validate (desktop-file-utils) is not installed";
    // It passes entries with hints too: those are printed, and there must be none.
    const Execucao validacao = rodar(validador, {entrada});
    EXPECT_TRUE(validacao.ok);
    EXPECT_EQ(validacao.saida.toStdString(), "");

    EXPECT_GT(QFileInfo(dados("icons/hicolor/scalable/apps/orvalis.svg")).size(), 0);
    for (int lado : {48, 128, 256}) {
        const QImage icone(dados(QStringLiteral("icons/hicolor/%1x%1/apps/orvalis.png").arg(lado)));
        EXPECT_EQ(icone.size(), QSize(lado, lado)) << lado;
    }
}

// Libraries, fonts and the built-in sounds are found from the program's own
// folder: the working folder is an empty one, the build is not on any path.
TEST_F(OrvalisInstalado, DeOutraPastaAchaTudoETocaComOMotorLigado) {
    const QDir fontes(dados("orvalis/fontes"));
    EXPECT_EQ(fontes.entryList({"Inter-*.otf"}, QDir::Files).size(), 5);
    EXPECT_EQ(fontes.entryList({"JetBrainsMono-*.ttf"}, QDir::Files).size(), 5);

    apoio::PulseServer pulse;
    if (!pulse.start()) FALTA_PACOTE() << "no PulseAudio server could be started here\n" << pulse.log();
    ProcessoOrvalis app(programa());
    app.ambiente().insert("PULSE_SERVER", QString::fromStdString(pulse.address()));
    app.ambiente().remove("LD_LIBRARY_PATH");
    QTemporaryDir outraPasta;
    QProcess &orvalis = app.processo();
    ASSERT_TRUE(app.iniciar(outraPasta.path())) << orvalis.errorString().toStdString();

    // Up, playing, and the first run's piano loaded from the installed catalogue.
    const QString diagnostico = app.registros() + "/diagnostico.txt";
    const auto visto = [&] { return ProcessoOrvalis::ler(diagnostico); };
    const QString tocando = QStringLiteral("\nmotor: LIGADO · estado 1 (1=tocando 2=parado) · tocando=true\n");
    const QRegularExpression piano(QStringLiteral("\nslot PIANO: f:sal4 \"[^\"\n]+\" KMV · \\d+ ZONAS"));
    const auto pronto = [&](const QString &texto) { return texto.contains(tocando) && piano.match(texto).hasMatch(); };
    EXPECT_TRUE(waitFor([&] { return pronto(visto()) || orvalis.state() != QProcess::Running; }, 60s));
    EXPECT_TRUE(pronto(visto())) << visto().toStdString() << app.saida();
    // Both libraries were loaded from the prefix.
    const QString mapas = ProcessoOrvalis::ler(QStringLiteral("/proc/%1/maps").arg(orvalis.processId()));
    for (const char *biblioteca : {"/libApp.so", "/liborvalis_engine.so"})
        EXPECT_TRUE(mapas.contains(instalado(QStringLiteral(PASTA_LIB) + biblioteca))) << biblioteca;

    orvalis.terminate();
    ASSERT_TRUE(orvalis.waitForFinished(20000)) << "did not quit on SIGTERM\n" << app.saida();
    EXPECT_EQ(orvalis.exitCode(), 0) << app.saida();
    EXPECT_EQ(ProcessoOrvalis::ler(app.registros() + "/erros.log"), QString());
}

}  // namespace
