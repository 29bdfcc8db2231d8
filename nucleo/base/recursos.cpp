#include "nucleo/base/recursos.h"

#include <QCoreApplication>
#include <QDir>

namespace nucleo {

QString pastaRecursos() {
    const QDir programa(QCoreApplication::applicationDirPath());
    // ORVALIS_RECURSOS_INSTALADOS: the installed folder, relative to the installed program's.
    const QString instalada = QDir::cleanPath(programa.filePath(QStringLiteral(ORVALIS_RECURSOS_INSTALADOS)));
    return QDir(instalada).exists() ? instalada : programa.path();
}

}  // namespace nucleo
