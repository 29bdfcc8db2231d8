// The preferences store: the user's INI file through QSettings, one text per
// key, written by the core's worker writer. QSettings writes the whole file
// atomically when it syncs, under a lock file of its own.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStorageInfo>
#include <QSysInfo>

#include <stdexcept>

#include "nucleo/servicos/escritor_preferencias.h"
#include "plataforma/plataforma.h"

namespace {

// A process that ended but was not reaped still answers to its number.
bool ehZumbi(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray linha = stat.readAll();
    const qsizetype fim = linha.lastIndexOf(')');
    return fim >= 0 && fim + 2 < linha.size() && (linha[fim + 2] == 'Z' || linha[fim + 2] == 'X');
}

// QSettings waits up to 30 s for a lock whose owner it cannot prove gone: a
// save killed before it named itself in the lock, a killed owner not yet
// reaped, or this very process's number left by an earlier run.
void liberarTravaAbandonada(const QString &caminho) {
    const QFileInfo info(caminho);
    if (!info.exists()) return;
    qint64 pid = 0;
    QString maquina, programa;
    bool abandonada = false;
    if (!QLockFile(caminho).getLockInfo(&pid, &maquina, &programa))
        abandonada = info.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000;
    else if (maquina.isEmpty() || maquina == QSysInfo::machineHostName())
        abandonada = pid == QCoreApplication::applicationPid() || ehZumbi(pid);
    if (abandonada) QFile::remove(caminho);
}

std::string motivo(const QString &arquivo) {
    const QFileInfo info(arquivo);
    const QStorageInfo disco(info.absolutePath());
    std::string r = "não foi possível gravar " + arquivo.toStdString();
    if (disco.isValid() && disco.bytesAvailable() == 0) return r + " (disco cheio)";
    if (disco.isValid() && disco.isReadOnly()) return r + " (disco somente leitura)";
    if (info.exists() ? !info.isWritable() : !QFileInfo(info.absolutePath()).isWritable())
        return r + " (sem permissão)";
    return r;
}

class DiscoQSettings final : public nucleo::DiscoPreferencias {
public:
    explicit DiscoQSettings(QString arquivo) : arquivo_(std::move(arquivo)) {}

    std::map<std::string, std::string> lerTudo() override {
        const QSettings settings(arquivo_, QSettings::IniFormat);
        std::map<std::string, std::string> r;
        for (const QString &chave : settings.allKeys())
            r[chave.toStdString()] = settings.value(chave).toString().toStdString();
        return r;
    }

    // A QSettings of its own each time, made on the worker that calls this.
    void gravar(const std::vector<std::pair<std::string, std::string>> &textos) override {
        liberarTravaAbandonada(arquivo_ + QStringLiteral(".lock"));
        QSettings settings(arquivo_, QSettings::IniFormat);
        // A temporary file renamed over the old one, or no write at all: a kill leaves one whole file.
        settings.setAtomicSyncRequired(true);
        for (const auto &[chave, texto] : textos)
            settings.setValue(QString::fromStdString(chave), QString::fromStdString(texto));
        settings.sync();
        if (settings.status() != QSettings::NoError) throw std::runtime_error(motivo(arquivo_));
    }

    std::string onde() const override { return QDir::toNativeSeparators(arquivo_).toStdString(); }

private:
    const QString arquivo_;
};

std::unique_ptr<nucleo::ArmazemPreferencias> armazemEm(QString arquivo) {
    return std::make_unique<nucleo::EscritorPreferencias>(std::make_unique<DiscoQSettings>(std::move(arquivo)));
}

}  // namespace

std::unique_ptr<nucleo::ArmazemPreferencias> plataforma::preferencias() {
    return armazemEm(
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvalis"), QStringLiteral("Orvalis"))
            .fileName());
}

std::unique_ptr<nucleo::ArmazemPreferencias> plataforma::preferenciasEm(const std::string &arquivo) {
    return armazemEm(QString::fromStdString(arquivo));
}
