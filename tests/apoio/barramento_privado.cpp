/*
 * Runs a dbus-daemon as a child process for as long as the object lives. iniciar writes the
 * configuration into the temporary folder, starts the daemon on it and blocks until the address
 * arrives on standard output; the destructor kills the process.
 */
#include "barramento_privado.h"

#include <QFile>

namespace {

// A session bus that activates nothing and lets its clients call anything.
constexpr const char *kConfiguracao = R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

apoio::BarramentoPrivado::~BarramentoPrivado() {
    if (processo_.state() == QProcess::NotRunning) return;
    // Waits up to five seconds for the exit, before the members go and the folder with the bus's
    // files is removed.
    processo_.kill();
    processo_.waitForFinished(5000);
}

bool apoio::BarramentoPrivado::iniciar() {
    if (!pasta_.isValid()) return false;
    const QString configuracao = pasta_.filePath(QStringLiteral("bus.conf"));
    QFile arquivo(configuracao);
    if (!arquivo.open(QIODevice::WriteOnly)) return false;
    arquivo.write(QString::fromUtf8(kConfiguracao).arg(pasta_.path()).toUtf8());
    arquivo.close();
    // Standard output then carries the address alone, and errors stay apart for registro.
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + configuracao, QStringLiteral("--nofork"),
                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    // The daemon prints its address once it listens.
    while (!processo_.canReadLine())
        if (!processo_.waitForReadyRead(5000)) return false;
    endereco_ = QString::fromUtf8(processo_.readLine().trimmed());
    return !endereco_.isEmpty();
}

QString apoio::BarramentoPrivado::registro() {
    // Reading drains the error output, so a second call returns only what came since.
    return QString::fromUtf8(processo_.readAllStandardError()) + processo_.errorString();
}
