#pragma once

// A program of the app in its own process, as a user runs it: the offscreen
// platform, the user's settings, library and logs in a throwaway home, no
// desktop session, everything it prints kept in a file of that home.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace apoio {

class ProcessoOrvalis {
public:
    explicit ProcessoOrvalis(QString executavel) : executavel_(std::move(executavel)) {
        ambiente_.insert("HOME", casa_.path());
        ambiente_.insert("XDG_CONFIG_HOME", casa_.filePath("config"));
        ambiente_.insert("XDG_DATA_HOME", casa_.filePath("dados"));
        ambiente_.insert("QT_QPA_PLATFORM", "offscreen");
        for (const char *fora : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "ORVALIS_JANELA"})
            ambiente_.remove(fora);
        processo_.setProcessChannelMode(QProcess::MergedChannels);
        processo_.setStandardOutputFile(casa_.filePath("saida.txt"));
    }
    ~ProcessoOrvalis() {
        if (processo_.state() == QProcess::NotRunning) return;
        processo_.kill();
        processo_.waitForFinished();
    }
    ProcessoOrvalis(const ProcessoOrvalis &) = delete;
    ProcessoOrvalis &operator=(const ProcessoOrvalis &) = delete;

    QProcessEnvironment &ambiente() { return ambiente_; }
    // Where the app keeps "erros.log" and "diagnostico.txt".
    QString registros() const { return casa_.filePath("dados/Orvalis/registros"); }
    // The app's preferences file, to seed before the start.
    QString preferencias() const { return casa_.filePath("config/Orvalis/Orvalis.ini"); }

    // Starts the program in pasta (the test's own working folder when empty).
    bool iniciar(const QString &pasta = {}) {
        processo_.setProcessEnvironment(ambiente_);
        if (!pasta.isEmpty()) processo_.setWorkingDirectory(pasta);
        processo_.start(executavel_, {});
        return processo_.waitForStarted(5000);
    }
    QProcess &processo() { return processo_; }
    // Everything it printed so far, for a failure's message.
    std::string saida() const { return ler(casa_.filePath("saida.txt")).toStdString(); }

    static QString ler(const QString &caminho) {
        QFile arquivo(caminho);
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }

private:
    QString executavel_;
    QTemporaryDir casa_;
    QProcessEnvironment ambiente_ = QProcessEnvironment::systemEnvironment();
    QProcess processo_;
};

}  // namespace apoio
