#pragma once
// The one main window: the app's root view as its content, at the size asked
// for, titled and centred on the screen.
#include <QMainWindow>
#include <functional>

#include "janela.h"

namespace ui {
class OrvalisApp;
}

class MainWindow final : public QMainWindow {
public:
    // aoPrimeiroQuadro: what the root starts after its first frame.
    explicit MainWindow(TamanhoJanela pedido, std::function<void(ui::OrvalisApp &)> aoPrimeiroQuadro = {});
};
