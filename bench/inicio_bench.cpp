// The app's start-up as a user meets it: the real start, window and engine.
// Run by inicio_bench.sh, which gives the moment it started the process in
// ORVALIS_T0_NS (CLOCK_REALTIME, ns). What it does by its argument:
//   tempo     prints "janela_ms=<x> piano_ms=<y>": from the start to the
//             window's first frame, and to the piano slot's instrument loaded;
//   memoria   prints "memoria_mb=<x>": the resident memory once the start-up
//             has settled (3 s after the first frame), with no instrument in
//             any slot; a slot that holds one fails the run instead;
//   esvaziar  empties every slot and saves that, for the next start.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "nucleo/estado/estado.h"
#include "orvalis.h"

namespace {

double msDesdeInicio() {
    const char *t0 = std::getenv("ORVALIS_T0_NS");
    if (!t0) return -1;
    timespec agora{};
    clock_gettime(CLOCK_REALTIME, &agora);
    const double ns = double(agora.tv_sec) * 1e9 + double(agora.tv_nsec) - std::strtod(t0, nullptr);
    return ns / 1e6;
}

double memoriaResidenteMb() {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("VmRSS:", 0) == 0) return std::strtod(linha.c_str() + 6, nullptr) / 1024;
    return -1;
}

bool pianoTocavel() {
    const nucleo::SlotInfo &s = nucleo::Estado::i().slot(nucleo::slotPiano).valor();
    return !s.ref.empty() && !s.carregando && !s.erro;
}

void medirTempo() {
    const double janela = msDesdeInicio();
    auto *espera = new QTimer(qApp);
    espera->setTimerType(Qt::PreciseTimer);
    QObject::connect(espera, &QTimer::timeout, [espera, janela] {
        if (!pianoTocavel()) return;
        espera->stop();
        std::printf("janela_ms=%.0f piano_ms=%.0f\n", janela, msDesdeInicio());
        QCoreApplication::exit(0);
    });
    espera->start(2);
}

// The slot holding an instrument, if any.
std::optional<int> slotOcupado() {
    for (int i = 0; i < 5; ++i)
        if (!nucleo::Estado::i().slot(std::size_t(i)).valor().ref.empty()) return i;
    return std::nullopt;
}

void medirMemoria() {
    QTimer::singleShot(3000, [] {
        if (const auto ocupado = slotOcupado()) {
            std::fprintf(stderr, "slot %d holds an instrument: run esvaziar in this home first\n", *ocupado);
            QCoreApplication::exit(1);
            return;
        }
        std::printf("memoria_mb=%.1f\n", memoriaResidenteMb());
        QCoreApplication::exit(0);
    });
}

void esvaziar() {
    for (int i = 0; i < 5; ++i) nucleo::Estado::i().definirInstrumento(i, "");
    // Emptying a slot saves nothing by itself; the next start must find them empty.
    nucleo::Estado::i().salvarAgora();
    QTimer::singleShot(1500, [] { QCoreApplication::exit(0); });
}

}  // namespace

int main(int argc, char **argv) {
    const std::string modo = argc > 1 ? argv[1] : "tempo";
    return executarOrvalis(argc, argv, [modo](ui::OrvalisApp &) {
        if (modo == "memoria")
            medirMemoria();
        else if (modo == "esvaziar")
            esvaziar();
        else
            medirTempo();
    });
}
