#include "sinais.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

// The handler may only write a byte; the event loop reads it on the UI thread.
int paraOLaco[2] = {-1, -1};

void aoSinal(int) {
    const int salvo = errno;
    const char byte = 1;
    [[maybe_unused]] const auto escrito = ::write(paraOLaco[0], &byte, 1);
    errno = salvo;
}

}  // namespace

void sairComSinais(QCoreApplication &aplicacao) {
    // Made once per process; never blocks the handler, however many signals come.
    if (paraOLaco[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, paraOLaco) != 0)
        return;
    auto *aviso = new QSocketNotifier(paraOLaco[1], QSocketNotifier::Read, &aplicacao);
    QObject::connect(aviso, &QSocketNotifier::activated, &aplicacao, [] {
        char byte;
        [[maybe_unused]] const auto lido = ::read(paraOLaco[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction acao = {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}
