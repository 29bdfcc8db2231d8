// The self-test run as CI runs it: its own process against a private
// PulseAudio null sink. Where this machine has an ALSA sequencer, the test's
// own keyboard plays three notes and the pedal into the app once the run
// lists it as connected.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include "falta_pacote.h"
#include "processo_orvalis.h"
#include "pulse_server.h"
#include "teclado_alsa.h"

namespace {

using namespace std::chrono_literals;
using apoio::ProcessoOrvalis;

// Starts the self-test program, plays notes 60, 64 and 67 and a pedal press when a keyboard can be
// made, waits for the program to quit by itself, then checks its exit code and the first and last
// lines of its report. Without a sequencer the note checks are skipped, but the exit and the form
// of the report still count.
TEST(OrvalisAutoteste, RelataMotorLigadoESaiComZero) {
    apoio::PulseServer pulse;
    if (!pulse.start()) FALTA_PACOTE() << "no PulseAudio server could be started here\n" << pulse.log();
    ProcessoOrvalis app(QStringLiteral(ORVALIS_AUTOTESTE));
    app.ambiente().insert("PULSE_SERVER", QString::fromStdString(pulse.address()));
    QTemporaryDir pasta;
    const QString relatorio = QDir(pasta.path()).filePath(QStringLiteral(ORVALIS_AUTOTESTE_RELATORIO));
    std::unique_ptr<apoio::TecladoAlsa> teclado;
    // Made before the program starts; stays null when the sequencer device cannot be both read and
    // written.
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) teclado = std::make_unique<apoio::TecladoAlsa>();
    ASSERT_TRUE(app.iniciar(pasta.path())) << app.processo().errorString().toStdString();

    if (teclado) {
        ASSERT_TRUE(teclado->aberto());
        // Notes sent before the program has the keyboard connected would not reach it, so the
        // report is polled for up to 60 s first.
        ASSERT_TRUE(apoio::waitFor(
            [&] { return ProcessoOrvalis::ler(relatorio).contains(QStringLiteral("Teclado Teste:true")); }, 60s))
            << ProcessoOrvalis::ler(relatorio).toStdString() << app.saida();
        // 0x90 is note-on for the first MIDI channel, here at velocity 100, and 0x80 note-off;
        // each key is held for 200 ms.
        for (std::uint8_t nota : {60, 64, 67}) {
            teclado->tocar({0x90, nota, 100});
            std::this_thread::sleep_for(200ms);
            teclado->tocar({0x80, nota, 0});
        }
        // Controller 64 is the sustain pedal: 127 presses it, 0 lets it go.
        teclado->tocar({0xB0, 64, 127});
        teclado->tocar({0xB0, 64, 0});
    }
    // Up to 20 s for the instruments, 25 s counting, in a sanitizer build.
    ASSERT_TRUE(app.processo().waitForFinished(150000)) << app.saida();
    EXPECT_EQ(app.processo().exitStatus(), QProcess::NormalExit) << app.saida();
    EXPECT_EQ(app.processo().exitCode(), 0) << app.saida();

    const QString lido = ProcessoOrvalis::ler(relatorio);
    // Without the multiline option ^ matches only the very start, so this must be the report's
    // first line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^PRONTO motor=true taxa=\d+ piano="[^"\n]+" erro=null\n)"))
                    .match(lido)
                    .hasMatch())
        << lido.toStdString();
    // The de and ate fields may be a dash, so the pattern also accepts a run that has no note
    // numbers to give.
    const QRegularExpressionMatch fim =
        QRegularExpression(QStringLiteral(R"(\nFIM mensagens=(\d+) notasDistintas=(\d+) de=(\d+|-) ate=(\d+|-) )"
                                          R"(picoMax=(\d+\.\d{4}) vozesMax=(\d+) quadrosComSom=(\d+) preset=(\S+) )"
                                          R"(pedalLog=(\d+)\n$)"))
            .match(lido);
    ASSERT_TRUE(fim.hasMatch()) << lido.toStdString();
    if (teclado) {
        // Captures count from 1 in the order of the pattern's brackets: 2 is notasDistintas, 5 is
        // picoMax and 9 is pedalLog.
        EXPECT_EQ(fim.captured(2), "3");
        EXPECT_EQ(fim.captured(3), "60");
        EXPECT_EQ(fim.captured(4), "67");
        EXPECT_GT(fim.captured(5).toDouble(), 0);
        EXPECT_GE(fim.captured(9).toInt(), 1);
    }
    const QString erros = ProcessoOrvalis::ler(app.registros() + "/erros.log");
    EXPECT_TRUE(erros.isEmpty()) << erros.toStdString();
}

}  // namespace
