#pragma once
// The application object. No exception reaches Qt's event loop: whatever an
// event handler throws goes to the error destination and the app runs on.
#include <QApplication>
#include <exception>
#include <functional>

class Aplicacao final : public QApplication {
public:
    using DestinoErros = std::function<void(std::exception_ptr)>;

    Aplicacao(int &argc, char **argv);

    bool notify(QObject *destino, QEvent *evento) override;

    // By default errors go where the core sends every failure nothing
    // handled: the error log once it is on. An empty destination goes back
    // to that.
    static void definirDestinoErros(DestinoErros destino);
    static void relatarErro(std::exception_ptr erro);
};
