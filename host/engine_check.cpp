// Opens the default audio output, lets the engine run for two seconds and
// reports the device, its timing and the callback counters.
#include <chrono>
#include <cstdio>
#include <thread>

#include "orvalis_engine.h"

int main() {
    int rate = se_init(0, 256, 0);
    if (rate <= 0) {
        std::printf("Orvalis: no audio output could be opened (code %d)\n", rate);
        return 1;
    }
    char name[512];
    se_rota(name, sizeof name);
    float info[8] = {};
    se_info(info);
    std::printf("Orvalis: output \"%s\" at %d Hz, %d-frame periods (%.2f ms)\n", name, rate,
                static_cast<int>(info[1]), info[3]);
    se_param(200, 1);       // organ on
    se_note_on(1, 60, 100);
    se_note_on(1, 64, 100);
    se_note_on(1, 67, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    se_panic(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    float meters[16] = {};
    se_meters(meters);
    std::printf("Orvalis: state %d, load %.1f%%, %d late callbacks, %d overloads\n", se_estado(),
                meters[8] * 100.0, static_cast<int>(meters[13]), static_cast<int>(meters[12]));
    se_shutdown();
    return 0;
}
