#pragma once

// The texts a player sees on a screen: every run of text a widget and its
// visible children draw, gathered from their painting rather than from each
// control's own accessor, so a caption a card paints by hand counts too.

#include <QStringList>

class QWidget;

namespace apoio {

// Each text as drawn, in painting order: a line cut with an ellipsis is
// gathered cut, a wrapped paragraph one line at a time.
QStringList textosVisiveis(QWidget &w);

}  // namespace apoio
