// The audio thread's scheduling and the engine's locked memory. The audio
// library is asked for real-time scheduling when it opens the stream; where
// the system refused, the desktop's RealtimeKit is asked over the system bus;
// where both refuse, the thread plays on at normal priority. Control thread
// only: nothing here may run on the audio thread.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace se {

// Who made the audio thread real-time.
enum class RealtimeSource : int32_t { none = 0, system = 1, realtimeKit = 2 };

struct ThreadPriority {
    int32_t priority = 0;  // 1..99 under a real-time policy; 0 normal scheduling
    RealtimeSource source = RealtimeSource::none;
};

// The priority to ask the audio library for, within RLIMIT_RTPRIO when the
// limit grants some but less.
int realtimePriorityWanted() noexcept;

// Makes the audio thread `tid` of this process real-time unless the audio
// library already did: RealtimeKit is asked within its own limits. Returns
// what the thread runs under afterwards.
ThreadPriority promoteAudioThread(pid_t tid) noexcept;

// Gives the stream's helper threads inside this process the audio thread's
// real-time priority: PulseAudio's client library moves every period through
// its own mainloop thread, and that thread at normal priority delays the
// callbacks however high they run.
void promoteStreamHelpers(ThreadPriority audio) noexcept;

// Locks the engine's static state (parts and their voice pools, organ, synth,
// effects, rings and tables) into memory where the system allows; sample
// data stays pageable. The bytes locked, 0 when refused.
size_t lockEngineMemory() noexcept;

}  // namespace se
