#pragma once

// Pictures of screens for a person to look at: a widget drawn offscreen and
// written as a PNG into telas/ of the build folder.

#include <QString>

class QWidget;

namespace apoio {

// Writes telas/<nome>.png; returns its path, or an empty text when it could
// not be written.
QString salvarTela(QWidget &w, const QString &nome);

}  // namespace apoio
