#pragma once
// How the custom controls are announced: a button with its toggled state, a
// slider named by its parameter key whose value is the formatted value.

namespace controles {

// Installs the interfaces of the buttons, knobs and faders, once a run.
void registrarAcessibilidade();

}  // namespace controles
