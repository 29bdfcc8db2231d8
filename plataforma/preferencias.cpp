// The preferences store: the user's INI file through QSettings, one text per
// key. QSettings writes the file atomically when it syncs.
#include <QSettings>

#include "plataforma/plataforma.h"

namespace {

class PreferenciasQSettings final : public nucleo::ArmazemPreferencias {
public:
    explicit PreferenciasQSettings(const std::string &arquivo)
        : settings_(QString::fromStdString(arquivo), QSettings::IniFormat) {}
    PreferenciasQSettings()
        : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvalis"), QStringLiteral("Orvalis")) {}

    std::optional<std::string> ler(const std::string &chave) override {
        const QVariant v = settings_.value(QString::fromStdString(chave));
        if (!v.isValid()) return std::nullopt;
        return v.toString().toStdString();
    }
    void gravar(const std::string &chave, const std::string &texto) override {
        settings_.setValue(QString::fromStdString(chave), QString::fromStdString(texto));
    }
    void sincronizar() override { settings_.sync(); }

private:
    QSettings settings_;
};

}  // namespace

std::unique_ptr<nucleo::ArmazemPreferencias> plataforma::preferencias() {
    return std::make_unique<PreferenciasQSettings>();
}

std::unique_ptr<nucleo::ArmazemPreferencias> plataforma::preferenciasEm(const std::string &arquivo) {
    return std::make_unique<PreferenciasQSettings>(arquivo);
}
