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
#include "orvalis_engine.h"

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

void masterSet(int id, float value) noexcept {
    if (id == SE_PARAM_MASTER_VOLUME)
        outputSetVolume(value);
    else if (id == SE_PARAM_MASTER_TEMPO)
        delaySetTempo(value);
}

// Each stage owns a block of ten ids and ignores the ones it does not list.
void effectsSet(int id, float value) noexcept {
    if (id < SE_PARAM_FX)
        return;
    else if (id < SE_PARAM_FX2_ON)
        modulationSet(id, value);
    else if (id < SE_PARAM_AMP_ON)
        delaySet(id, value);
    else if (id < SE_PARAM_COMP_ON)
        ampSet(id, value);
    else if (id < SE_PARAM_REV_ON)
        compressorSet(id, value);
    else if (id < SE_PARAM_EQ_ON)
        reverbSet(id, value);
    else
        masterEqSet(id, value);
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

void pianoFxSet(int id, float value) noexcept {
    switch (id) {
    case SE_PARAM_PIANO_RESON: resonanceSetAmount(value); break;
    case SE_PARAM_PIANO_LID: lidSetPosition(satInt(value)); break;
    case SE_PARAM_PIANO_LIDCUT0:
    case SE_PARAM_PIANO_LIDCUT1:
    case SE_PARAM_PIANO_LIDCUT2: lidSetCutoff(id - SE_PARAM_PIANO_LIDCUT0, value); break;
    default: break;
    }
}

void pianoResonance(float *buf, int n) noexcept { resonanceProcess(buf, n); }

void pianoLid(float *buf, int n) noexcept { lidProcess(buf, n); }

}  // namespace se
