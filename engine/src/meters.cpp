// Meter taps and the se_meters and se_scope exports. The audio thread only
// raises or stores; the reader resets what it consumes with exchanges.
#include "meters.h"

#include "organ.h"
#include "orvalis_engine.h"
#include "sampler.h"
#include "synth.h"

namespace se {

CallbackTiming gTiming;

namespace {

// meterClip sets the hold back to this count and each se_meters call takes one off, so the flag
// shows for twelve reads after the latest clip, however fast the reader polls.
constexpr int32_t kClipHoldReads = 12;

struct MeterTaps {
    std::atomic<int32_t> peak[2]{0, 0};
    std::atomic<int32_t> compressor{0};
    std::atomic<int32_t> clipHold{0};
};

MeterTaps gTaps;

// Takes one read off the clip hold; true while it was held.
bool consumeClip() {
    int32_t held = gTaps.clipHold.load(std::memory_order_relaxed);
    // If meterClip stores a new 12 between the load and the exchange, the exchange fails and
    // reloads held, so the decrement cannot overwrite the new hold. A plain load and store could
    // lose it.
    while (held > 0 && !gTaps.clipHold.compare_exchange_weak(held, held - 1, std::memory_order_relaxed)) {
    }
    return held > 0;
}

float asFloat(int32_t v) { return static_cast<float>(v); }

}  // namespace

void metersReset() noexcept {
    for (auto &p : gTaps.peak) p.store(0, std::memory_order_relaxed);
    gTaps.compressor.store(0, std::memory_order_relaxed);
    gTaps.clipHold.store(0, std::memory_order_relaxed);
}

// Load and store can be separate steps because one thread does the raising. If the reader resets a
// peak in between, the larger new value is still stored and shows at the next read.
void meterRaisePeaks(int32_t left, int32_t right) noexcept {
    const int32_t v[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch)
        if (v[ch] > gTaps.peak[ch].load(std::memory_order_relaxed))
            gTaps.peak[ch].store(v[ch], std::memory_order_relaxed);
}

void meterCompressor(int32_t hundredthsDb) noexcept { gTaps.compressor.store(hundredthsDb, std::memory_order_relaxed); }

void meterClip() noexcept { gTaps.clipHold.store(kClipHoldReads, std::memory_order_relaxed); }

}  // namespace se

using namespace se;

extern "C" {

// Reading consumes: both peaks and the maximum load go back to 0 and the clip hold drops by one,
// so two pollers would take values from each other.
SE_API void se_meters(float *out) {
    if (!out) return;
    // Each part is counted once, so the synth layer's total and the separate A and B figures below
    // come from the same numbers.
    const int p0 = partActiveVoices(SE_PART_PIANO), p1 = partActiveVoices(SE_PART_SAMPLE),
              p2 = partActiveVoices(SE_PART_SYNTH_A), p3 = partActiveVoices(SE_PART_SYNTH_B),
              p4 = partActiveVoices(SE_PART_ORGAN);
    // A stored 50000 comes out as 0.5.
    out[SE_METER_PEAK_L] = asFloat(gTaps.peak[0].exchange(0, std::memory_order_relaxed)) / 100000.0f;
    out[SE_METER_PEAK_R] = asFloat(gTaps.peak[1].exchange(0, std::memory_order_relaxed)) / 100000.0f;
    out[SE_METER_COMP_DB] = asFloat(gTaps.compressor.load(std::memory_order_relaxed)) / 100.0f;
    out[SE_METER_CLIP] = consumeClip() ? 1.0f : 0.0f;
    out[SE_METER_VOICES + SE_LAYER_PIANO] = asFloat(p0);
    // The layer has two sources, the tonewheel voices and the sampler part that plays in sample
    // mode. Notes of both can sound at once after a switch.
    out[SE_METER_VOICES + SE_LAYER_ORGAN] = asFloat(organActiveVoices() + p4);
    out[SE_METER_VOICES + SE_LAYER_SYNTH] = asFloat(synthActiveVoices() + p2 + p3);
    out[SE_METER_VOICES + SE_LAYER_SAMPLE] = asFloat(p1);
    out[SE_METER_LOAD] = asFloat(gTiming.loadAverage.load(std::memory_order_relaxed)) / 1000.0f;
    out[SE_METER_MEMORY] = static_cast<float>(static_cast<double>(se_mem_bytes()) / 1048576.0);
    out[SE_METER_VOICES_SYNTH_A] = asFloat(p2);
    out[SE_METER_VOICES_SYNTH_B] = asFloat(p3);
    out[SE_METER_OVERLOADS] = asFloat(gTiming.overloads.load(std::memory_order_relaxed));
    out[SE_METER_LATE] = asFloat(gTiming.lateCallbacks.load(std::memory_order_relaxed));
    out[SE_METER_LOAD_MAX] = asFloat(gTiming.loadMax.exchange(0, std::memory_order_relaxed)) / 1000.0f;
}

SE_API int32_t se_scope(float *out, int32_t count) {
    if (count <= 0) return count;
    return synthScopeCopy(out, count);
}

}  // extern "C"
