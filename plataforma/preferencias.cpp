// The preferences store: the user's INI file through QSettings, one text per
// key, written by the core's worker writer. QSettings writes the whole file
// atomically when it syncs, under a lock file of its own.
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStorageInfo>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "nucleo/base/mensagem.h"
#include "nucleo/servicos/escritor_preferencias.h"
#include "plataforma/plataforma.h"

namespace {

// QSettings by itself waits until a lock is 30 s old when it cannot prove its
// owner gone, as with a save killed before it named itself in the lock. One
// whose owner cannot be found is taken once it is this old; a live owner
// holds its lock against removal, so it is never taken from one.
constexpr std::chrono::milliseconds travaSemDono{1000};
constexpr std::chrono::milliseconds entreTentativas{100};

std::atomic<std::uint64_t> tentativasTrava{0};

// Waits, about a second at most, for the settings file's lock to be free,
// then leaves it for QSettings to take.
void esperarTrava(const QString &caminho) {
    QLockFile trava(caminho);
    trava.setStaleLockTime(travaSemDono);
    for (auto esperado = std::chrono::milliseconds(0);; esperado += entreTentativas) {
        ++tentativasTrava;
        if (trava.tryLock(0)) {
            trava.unlock();
            return;
        }
        if (trava.error() != QLockFile::LockFailedError || esperado > travaSemDono) return;
        std::this_thread::sleep_for(entreTentativas);
    }
}

// Kept in Portuguese, with each part in the translation table: the screens show it translated.
std::string motivo(const QString &arquivo) {
    const QFileInfo info(arquivo);
    const QStorageInfo disco(info.absolutePath());
    const std::string nome = arquivo.toStdString();
    const auto por = [&](const char *porque) {
        return nucleo::idioma::preencher("não foi possível gravar {0} ({1})", {nome, porque});
    };
    if (disco.isValid() && disco.bytesAvailable() == 0) return por("disco cheio");
    if (disco.isValid() && disco.isReadOnly()) return por("disco somente leitura");
    if (info.exists() ? !info.isWritable() : !QFileInfo(info.absolutePath()).isWritable()) return por("sem permissão");
    return nucleo::idioma::preencher("não foi possível gravar {0}", {nome});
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
        esperarTrava(arquivo_ + QStringLiteral(".lock"));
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

std::uint64_t plataforma::tentativasTravaPreferencias() { return tentativasTrava; }
