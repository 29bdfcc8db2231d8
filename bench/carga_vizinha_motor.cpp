// The engine in device mode, playing, while carga_vizinha.sh loads the machine
// beside it: prints the probable clicks (overloaded plus late callbacks, the
// engine's own counters) once the output has settled and again after the
// given number of seconds, and the scheduling its audio thread was granted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "orvalis_engine.h"

namespace {

void report(const char *when) {
    float meters[SE_METERS] = {};
    se_meters(meters);
    float info[SE_INFO_SIZE] = {};
    se_info(info);
    std::printf("%s: estalos=%d (sobrecarga %d, atraso %d) carga=%.1f%% prioridade=%d origem=%d\n", when,
                int(meters[SE_METER_OVERLOADS] + meters[SE_METER_LATE]), int(meters[SE_METER_OVERLOADS]),
                int(meters[SE_METER_LATE]), meters[SE_METER_LOAD] * 100.0, int(info[SE_INFO_PRIORITY]),
                int(info[SE_INFO_PRIORITY_SOURCE]));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rate = se_init(0, 0, 0);
    if (rate <= 0) {
        std::fprintf(stderr, "no audio output (se_init %d)\n", rate);
        return 1;
    }
    // The organ and the synth sound, so every callback renders real work.
    se_param(SE_PARAM_ORGAN, 1);
    se_param(SE_PARAM_SYNTH, 1);
    for (int note : {48, 55, 60, 64, 67}) {
        se_note_on(SE_LAYER_ORGAN, note, 100);
        se_note_on(SE_LAYER_SYNTH, note + 12, 100);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    report("antes");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    report("depois");
    se_shutdown();
    return 0;
}
