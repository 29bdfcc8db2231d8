#pragma once

// The texts a player sees on a screen: every run of text a widget and its
// visible children draw, gathered from their painting rather than from each
// control's own accessor, so a caption a card paints by hand counts too.

#include <QStringList>
#include <vector>

class QWidget;

namespace apoio {

// Each text as drawn, in painting order: a line cut with an ellipsis is
// gathered cut, a wrapped paragraph one line at a time.
QStringList textosVisiveis(QWidget &w);

// Those texts, and then everything each scrolled area inside w holds, also
// the part scrolled out of its view: what a player reaches by scrolling.
QStringList textosAoRolar(QWidget &w);

// A text as drawn, with the size of its letters on the screen (its font's
// pixel size times the scale it was painted through: a group shown scaled
// down draws smaller than its font says) and its letter spacing.
struct TextoDesenhado {
    QString texto;
    double tamanhoFonte;   // px, as the font was made
    double tamanhoNaTela;  // px, as it reaches the screen
    double espacoLetras;   // px added between letters, as the font was made (the app's fonts space in px)
};
std::vector<TextoDesenhado> textosDesenhados(QWidget &w);

}  // namespace apoio
