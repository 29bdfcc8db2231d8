#pragma once
// The one main window: the app's root view as its content, at the size asked
// for, titled and centred on the screen.
#include <QMainWindow>

#include "janela.h"

class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(TamanhoJanela pedido);
};
