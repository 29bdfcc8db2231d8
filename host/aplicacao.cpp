#include "aplicacao.h"

#include <QDir>
#include <QIcon>
#include <cstdio>

#include "nucleo/base/tarefa.h"

namespace {

void escreverErro(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Orvalis: error in an event handler: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Orvalis: error in an event handler\n");
    }
}

Aplicacao::DestinoErros &destinoErros() {
    static Aplicacao::DestinoErros destino = nucleo::erroSemEspera;
    return destino;
}

// Every size the build drew of the menu entry's icon.
QIcon icone() {
    QIcon icone;
    const QDir pasta(QStringLiteral(":/orvalis/icone"));
    for (const QString &arquivo : pasta.entryList(QDir::Files)) icone.addFile(pasta.filePath(arquivo));
    return icone;
}

}  // namespace

Aplicacao::Aplicacao(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Orvalis"));
    // The task bar finds the menu entry, and with it the icon, by this name.
    setDesktopFileName(QStringLiteral("orvalis"));
    setWindowIcon(icone());
    setQuitOnLastWindowClosed(true);
}

bool Aplicacao::notify(QObject *destino, QEvent *evento) {
    try {
        return QApplication::notify(destino, evento);
    } catch (...) {
        relatarErro(std::current_exception());
        return false;
    }
}

void Aplicacao::definirDestinoErros(DestinoErros destino) {
    destinoErros() = destino ? std::move(destino) : DestinoErros(nucleo::erroSemEspera);
}

void Aplicacao::relatarErro(std::exception_ptr erro) {
    // A failing destination must not bring the loop down either.
    try {
        destinoErros()(erro);
    } catch (...) {
        escreverErro(std::current_exception());
    }
}
