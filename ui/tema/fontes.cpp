#include "ui/tema/fontes.h"

#include <QDir>
#include <QFontDatabase>

#include "nucleo/base/recursos.h"

namespace tema {

QStringList registrarFontes() {
    // Counted from the shipped files, not the system's: the program must not
    // depend on fonts the user happens to have installed.
    static const QStringList registradas = [] {
        QStringList familias;
        const QDir pasta(nucleo::pastaRecursos() + QStringLiteral("/fontes"));
        for (const QString &arquivo : pasta.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
            familias << QFontDatabase::applicationFontFamilies(
                QFontDatabase::addApplicationFont(pasta.filePath(arquivo)));
        return familias;
    }();
    QStringList faltando;
    for (const char *familia : {familiaMono, familiaSans})
        if (!registradas.contains(QString::fromLatin1(familia))) faltando << QString::fromLatin1(familia);
    return faltando;
}

}  // namespace tema
