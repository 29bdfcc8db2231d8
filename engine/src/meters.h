// Meter taps, the scope ring and the recorder ring.
#pragma once
#include <atomic>
#include <cstdint>

namespace se {

// Callback timing, written by the device callback, read by se_meters.
struct CallbackTiming {
    std::atomic<int32_t> loadAverage{0};   // thousandths of the buffer time
    std::atomic<int32_t> loadMax{0};       // since the last meter read
    std::atomic<int32_t> overloads{0};
    std::atomic<int32_t> lateCallbacks{0};
};
extern CallbackTiming gTiming;

// Audio thread, after the last sub-block: copies the call's output frames.
void recorderTap(const float *out, int frames) noexcept;

}  // namespace se
