// A player saving programs into the setlist as fast as the app lets them, in
// the preferences file given as its argument, for the test that kills it in
// the middle: after each save it prints how many it made. The oldest user
// program goes once there are more than eight.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "nucleo/estado/estado.h"
#include "plataforma/plataforma.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    auto prefs = plataforma::preferenciasEm(argv[1]);
    nucleo::Estado estado;
    estado.definirPreferencias(prefs.get());
    estado.restaurarSalvo();
    for (int i = 1;; ++i) {
        estado.salvarComo("P" + std::to_string(i), true);
        if (estado.setlist.size() > 8) {
            const std::string antigo = estado.setlist.lista().front();
            estado.apagarPreset(antigo);
        }
        if (i % 10 == 0) {
            estado.set("rev.mix", i % 90);
            estado.salvarAgora();
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
