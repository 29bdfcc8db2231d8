// The audio output device through RtAudio: the system's default output on
// PulseAudio, else ALSA, else JACK, as 32-bit float stereo. Control thread
// only; the device's callback runs the renderer. Nothing here throws.
#pragma once
#include <RtAudio.h>

#include <cstdint>
#include <string>

#include "realtime.h"

namespace se {

struct CallbackTiming;

// What the system granted when the stream was opened.
struct DeviceGrant {
    float rate = 0;
    int32_t periodFrames = 0;
    int32_t periods = 0;
};

// Opens the default output without starting it; false when no backend could.
bool deviceOpen(int rate, int periodFrames) noexcept;
// Starts the opened stream; false when it did not start. Once the first
// callback has run, makes its thread real-time where the system allows.
bool deviceStart() noexcept;
// Stops and closes the stream; the callback has finished when this returns.
void deviceClose() noexcept;
// True while the stream runs and no loss has been reported.
bool deviceRunning() noexcept;
// Brings a stopped or lost output back at the engine's rate by opening it
// afresh; true when it runs. On failure the output stays stopped.
bool deviceResume() noexcept;
// The grant and the playback name of the last stream that opened.
const DeviceGrant &deviceGrant() noexcept;
const char *deviceName() noexcept;
// The scheduling of the running stream's audio thread.
ThreadPriority deviceThreadPriority() noexcept;

// Test seam: `probe` runs on the audio thread at the start of every callback
// (nullptr: none).
void deviceSetCallbackProbeForTest(void (*probe)()) noexcept;

// Whether an error RtAudio reports means the stream has stopped for good
// (server gone, device unplugged). ALSA recovers from an underrun itself.
bool isStreamLoss(RtAudioError::Type type, const std::string &message) noexcept;

// Start time and length of the previous callback. Kept across restarts, so
// the first callback after a restart is measured against the last one before.
struct CallbackClock {
    double previousStart = 0;  // seconds of the monotonic clock, 0 = none yet
    int32_t previousFrames = 0;
};

// Notes a callback starting at `start`; true when it came more than two of
// the previous callback's periods (+3 ms) after that one started.
bool isLateCallback(CallbackClock &clock, double start, int frames, float rate) noexcept;

// Folds one callback's render time into the load average, the maximum load
// and the overload count (load above 0.9 of the buffer's duration).
void recordLoad(CallbackTiming &timing, double renderSeconds, int frames, float rate) noexcept;

}  // namespace se
