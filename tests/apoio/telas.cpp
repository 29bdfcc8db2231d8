/*
 * Grabs a widget's drawing and saves it as a PNG, creating the folder first; a failure at either
 * step gives an empty path.
 */
#include "telas.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace apoio {

QString salvarTela(QWidget &w, const QString &nome) {
    QDir pasta(QStringLiteral(APOIO_PASTA_BUILD));
    if (!pasta.mkpath(QStringLiteral("telas"))) return {};
    const QString caminho = pasta.filePath(QStringLiteral("telas/%1.png").arg(nome));
    return w.grab().save(caminho, "PNG") ? caminho : QString();
}

}  // namespace apoio
