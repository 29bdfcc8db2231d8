// The audio output device (RtAudio: PulseAudio, then ALSA, then JACK).
// Control thread only; the callback runs the renderer.
#pragma once
#include <cstdint>

namespace se {

struct DeviceGrant {
    float rate = 0;
    int32_t periodFrames = 0;
    int32_t periods = 0;
};

// Opens and starts the default output: 0 ok, -1 could not open, -2 could not start.
int deviceOpen(int rate, int period, DeviceGrant &grant) noexcept;
void deviceClose() noexcept;
bool deviceRunning() noexcept;
bool deviceStart() noexcept;
// Restarts a stopped or lost device on the same backend: true when running.
bool deviceResume() noexcept;
// Name of the open device ("" when none).
const char *deviceName() noexcept;

}  // namespace se
