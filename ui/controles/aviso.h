#pragma once
// The floating notice: a line of text above the bottom edge of the window,
// for 3 s, or 6 s in the error colours. One is on screen at a time: a new one
// sends the one showing away at once and waits for it to leave; notices
// raised in a burst follow one another, each for its full time. It takes no
// input: a press or a touch on it reaches what lies under it, the keys too.
#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace controles {

// Texts come already translated. The notice belongs to contexto's window.
void aviso(QWidget *contexto, const QString &texto, bool erro = false);

// How many notices of contexto's window wait for the one on screen to leave.
int avisosEsperando(QWidget *contexto);

// Those notices themselves, in order: each text and whether it is an error.
std::vector<std::pair<QString, bool>> avisosNaFila(QWidget *contexto);

}  // namespace controles
