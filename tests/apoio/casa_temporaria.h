#pragma once

// The user's folders (home, configuration, data) inside a temporary
// directory while it lives, so recordings and logs land there.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace apoio {

class CasaTemporaria {
public:
    CasaTemporaria() {
        for (const char *nome : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) antes_.emplace_back(nome, qgetenv(nome));
        qputenv("HOME", casa_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (casa_.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (casa_.path() + "/.local/share").toUtf8());
    }
    ~CasaTemporaria() {
        for (const auto &[nome, valor] : antes_) qputenv(nome, valor);
    }
    CasaTemporaria(const CasaTemporaria &) = delete;
    CasaTemporaria &operator=(const CasaTemporaria &) = delete;

    QString caminho() const { return casa_.path(); }

private:
    QTemporaryDir casa_;
    std::vector<std::pair<const char *, QByteArray>> antes_;
};

}  // namespace apoio
