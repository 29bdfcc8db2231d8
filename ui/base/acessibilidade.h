#pragma once
// How painted widgets are announced: a button named by its accessible name,
// toggled or selected when it says so, and the news of a control's changed state.
class QWidget;

namespace ui {

// Tells assistive technology that a control's state or value changed.
void avisarMudancaDeEstado(QWidget *w);
// Announces a painted widget as a button named by its accessible name. Call
// it first in the constructor: Qt may fix a widget's interface as soon as a
// name is set.
void comoBotao(QWidget *w);
// ... a toggle button in this state; tells assistive technology when it changes.
void definirMarcado(QWidget *w, bool marcado);
// ... one of a group's choices, selected or not; tells assistive technology when it changes.
void definirSelecionado(QWidget *w, bool selecionado);

}  // namespace ui
