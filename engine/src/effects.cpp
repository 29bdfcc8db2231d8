// The master chain and the piano-layer processes: routes settings to the
// stage that owns them and runs the stages in the master path's order.
#include "effects.h"

#include "dsp.h"
#include "fx/amp.h"
#include "fx/compressor.h"
#include "fx/delay.h"
#include "fx/lid.h"
#include "fx/master_eq.h"
#include "fx/modulation.h"
#include "fx/output.h"
#include "fx/resonance.h"
#include "fx/reverb.h"
#include "meters.h"

namespace se {

void effectsInit() noexcept {
    modulationInit();
    delayInit();
    ampInit();
    compressorInit();
    reverbInit();
    outputInit();
    masterEqInit();
    metersReset();
}

void masterSet(int index, float value) noexcept {
    if (index == 0)
        outputSetVolume(value);
    else if (index == 1)
        delaySetTempo(value);
}

void effectsSet(int index, float value) noexcept {
    if (index < 0) return;
    const int i = index % 10;
    switch (index / 10) {
    case 0: modulationSet(i, value); break;
    case 1: delaySet(i, value); break;
    case 2: ampSet(i, value); break;
    case 3: compressorSet(i, value); break;
    case 4: reverbSet(i, value); break;
    case 5: masterEqSet(i, value); break;
    default: break;
    }
}

void effectsSetReverbWheel(float amount) noexcept { reverbSetWheel(amount); }

void effectsPre(float *fxBus, int n) noexcept {
    modulationProcess(fxBus, n);
    delayProcess(fxBus, n);
    ampProcess(fxBus, n);
}

void effectsPost(float *bus, int n) noexcept {
    compressorProcess(bus, n);
    reverbProcess(bus, n);
    masterEqProcess(bus, n);
    outputProcess(bus, n);
}

void pianoFxInit() noexcept {
    resonanceInit();
    lidInit();
}

void pianoFxSet(int index, float value) noexcept {
    switch (index) {
    case 21: resonanceSetAmount(value); break;
    case 22: lidSetPosition(satInt(value)); break;
    case 23:
    case 24:
    case 25: lidSetCutoff(index - 23, value); break;
    default: break;
    }
}

void pianoResonance(float *buf, int n) noexcept { resonanceProcess(buf, n); }

void pianoLid(float *buf, int n) noexcept { lidProcess(buf, n); }

}  // namespace se
