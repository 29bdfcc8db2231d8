#pragma once
// How the custom controls are announced: a button with its toggled state, a
// slider named by its parameter key whose value is the formatted value.
class QWidget;

namespace ui {

// Installs the interfaces of the custom controls, once a run.
void registrarAcessibilidade();
// Tells assistive technology that a control's state or value changed.
void avisarMudancaDeEstado(QWidget *w);
// Announces a painted widget as a button named by its accessible name. Call
// it first in the constructor: Qt may fix a widget's interface as soon as a
// name is set.
void comoBotao(QWidget *w);
// ... a toggle button in this state; tells assistive technology when it changes.
void definirMarcado(QWidget *w, bool marcado);

}  // namespace ui
