// The main of the core's benchmarks: the state and the library need a Qt
// application for their signals and timers.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
