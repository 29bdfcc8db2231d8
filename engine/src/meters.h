// Meter taps, the scope ring and the recorder ring.
#pragma once
#include <atomic>
#include <cstdint>

namespace se {

// Callback timing, written by the device callback, read by se_meters.
struct CallbackTiming {
    std::atomic<int32_t> loadAverage{0};  // thousandths of the buffer time
    std::atomic<int32_t> loadMax{0};      // since the last meter read
    std::atomic<int32_t> overloads{0};
    std::atomic<int32_t> lateCallbacks{0};
};
extern CallbackTiming gTiming;

// Control thread, while no callback runs: peaks, compressor meter and clip
// hold back to 0.
void metersReset() noexcept;

// Audio thread taps.
// Raises the output peaks (units of 1/100000) of one sub-block.
void meterRaisePeaks(int32_t left, int32_t right) noexcept;
// Compressor gain reduction in hundredths of a dB, 0 while faded out.
void meterCompressor(int32_t hundredthsDb) noexcept;
// The amp's driven input went past 0.9: the clip flag holds for 12 reads.
void meterClip() noexcept;

// Audio thread, after the last sub-block: copies the call's output frames.
void recorderTap(const float *out, int frames) noexcept;

// Test seam: both recorder positions jump to `frame` (long captures).
void recorderSetPositionForTest(uint64_t frame) noexcept;

}  // namespace se
