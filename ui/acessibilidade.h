#pragma once
// How the custom controls are announced: a button with its toggled state, a
// slider named by its parameter key whose value is the formatted value.
class QWidget;

namespace ui {

// Installs the interfaces of the custom controls, once a run.
void registrarAcessibilidade();
// Tells assistive technology that a control's state or value changed.
void avisarMudancaDeEstado(QWidget *w);

}  // namespace ui
