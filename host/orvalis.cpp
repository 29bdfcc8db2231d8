#include "orvalis.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "aplicacao.h"
#include "janela.h"
#include "main_window.h"
#include "nucleo/inicio.h"
#include "registo.h"
#include "sinais.h"

int executarOrvalis(int &argc, char **argv, std::function<void(ui::OrvalisApp &)> aoPrimeiroQuadro) {
    // Read before Qt starts, while numbers still parse in the C locale.
    TamanhoJanela pedido = lerTamanhoJanela(std::getenv("ORVALIS_JANELA"));
    if (!haEcra(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr,
                     "Orvalis: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Start it from a desktop session, or set QT_QPA_PLATFORM (offscreen runs it without one).\n");
        return 1;
    }
    Aplicacao aplicacao(argc, argv);
    // Qt took the user's locale; numbers are read and written the C way.
    std::setlocale(LC_NUMERIC, "C");
    sairComSinais(aplicacao);
    registerHostPlugins(nucleo::Servicos::i());
    // The root view comes once the core is up: the error log already catches
    // what building it raises, and it shows the restored language at once.
    std::unique_ptr<MainWindow> janela;
    nucleo::inicio::iniciar().quandoPronta(&aplicacao, [&](const nucleo::Tarefa<void> &inicio) {
        janela = std::make_unique<MainWindow>(pedido, aoPrimeiroQuadro);
        janela->show();
        inicio.resultado();  // a failed start-up still gets its window; the failure goes to the log
    });
    // The window goes while the loop still finishes the deleteLater calls of
    // its pieces' teardown (the timers of bars shown in a wide window).
    QObject::connect(&aplicacao, &QCoreApplication::aboutToQuit, [&janela] { janela.reset(); });
    return aplicacao.exec();
}
