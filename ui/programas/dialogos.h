#pragma once
// The three dialogs that act on one program (a user program, a factory one
// or a setup "s1".."s10"): save the sound of the moment, edit its notes,
// edit its MIDI OUT messages. Each opens over the window of its context,
// waits until it closes and applies its result; the results of the save and
// MIDI OUT dialogs only while the screen that opened them is still shown.
#include <string>

#include "nucleo/base/tarefa.h"

class QWidget;

namespace programas {

nucleo::Tarefa<void> dialogoSalvar(QWidget *contexto);
// An id that names nothing opens nothing.
nucleo::Tarefa<void> dialogoNotas(QWidget *contexto, std::string id);
nucleo::Tarefa<void> dialogoMidiOut(QWidget *contexto, std::string id);

// Whether the screen that opened a dialog is still there to take its result.
bool aindaNaTela(const QWidget *abridor);

}  // namespace programas
