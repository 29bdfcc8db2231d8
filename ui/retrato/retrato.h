#pragma once
// The screenshot tour: one picture of each page of the shell, written into
// the working folder, then the app quits. Only the screenshot build starts
// it; every build marks what a picture shows.
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "nucleo/base/tarefa.h"

class QWidget;

namespace casca {
class CascaState;
}

namespace retrato {

class Retrato {
public:
    // What a picture shows: the window around the app's root, so the dialogs,
    // sheets and notices over it come along. The root marks it.
    static QPointer<QWidget> &chave();

    // One picture per page, in page order.
    static constexpr std::array<const char *, 5> nomes{"1_palco", "2_camadas", "3_biblioteca", "4_setlist", "5_midi"};

    // How the tour ends the run; by default the app's normal quit with that exit code.
    using Sair = std::function<void(int codigo)>;

    // Waits for the first instruments, visits every page of casca (when it
    // is still there) and captures it, then ends with code 0. A failed
    // capture goes to the error hooks and ends with code 1.
    static nucleo::Tarefa<void> roteiro(QPointer<casca::CascaState> casca, Sair sair = {});

    // Captures what chave marks into nome + ".png" in the working folder,
    // replacing a file of that name; fails with the reason.
    static nucleo::Tarefa<void> tirar(QString nome);
};

}  // namespace retrato
