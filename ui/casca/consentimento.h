#pragma once
// The usage-data consent prompt: a dialog that only its two buttons close.
#include <optional>

#include "nucleo/base/tarefa.h"

class QWidget;

namespace casca {

// Shows the prompt over contexto's window: true for "PERMITIR", false for
// "NÃO PERMITIR", none when the window closed without an answer.
nucleo::Tarefa<std::optional<bool>> perguntarConsentimento(QWidget *contexto);

}  // namespace casca
