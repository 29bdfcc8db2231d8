// The event ring: every playing event travels from the control side to the
// audio thread as one fixed-size record. Producers take a spin lock; the
// single consumer (audio thread, or the se_render caller) takes none.
#pragma once
#include <atomic>
#include <cstdint>

namespace se {

struct SeInstrument;

enum EventType : int32_t {
    kNoteOn = 1,
    kNoteOff = 2,
    kPedal = 3,
    kControl = 4,
    kTuning = 5,
    kWheel = 6,
    kParam = 7,
    kSlot = 8,
    kPanic = 9,
};

struct SeEvent {
    int32_t type;
    int32_t a;                 // layer, wheel mask, parameter id, part or mode
    int32_t b;                 // note, pedal flag, controller
    int32_t c;                 // velocity, controller value
    float x;                   // level, previous value, cents, position, parameter value
    SeInstrument *instrument;  // slot events only
};

constexpr uint32_t kRingSize = 8192;
constexpr uint64_t kRingMaxPending = kRingSize - 1;

// Enqueues ev; false (and nothing queued) when 8191 events are pending.
// seqAfter, when given, receives the count the consumer reaches once this
// event is applied. The counters are 64-bit so they never wrap.
bool ringPush(const SeEvent &ev, uint64_t *seqAfter = nullptr) noexcept;

// Events the consumer has applied so far.
uint64_t ringConsumed() noexcept;
uint64_t ringPending() noexcept;

// Audio thread: applies every pending event in order.
void drainEvents() noexcept;

// Applies one event (the dispatcher; defined in dispatch.cpp).
void dispatchEvent(const SeEvent &ev) noexcept;
// Once per sub-block, before rendering: the note-offs that were held back
// until their notes had sounded the minimum length take effect.
void releaseHeldBackNotes() noexcept;

// True while the engine renders only through se_render (slot changes then
// apply at once on the caller's thread).
bool externalMode() noexcept;

}  // namespace se
