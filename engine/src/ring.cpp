/*
 * Carries events from producers, who take turns on the lock flag, to one consumer that takes none.
 * A push fills its slot before storing write, so the consumer can't see a half-written event. The
 * drain copies the event out before storing read, which frees the slot for reuse, and so read runs
 * one ahead of consumed while an event is applied.
 */
#include "ring.h"

#include <cmath>

namespace se {
namespace {

struct SeEventRing {
    SeEvent slots[kRingSize];
    std::atomic<uint64_t> write{0};
    std::atomic<uint64_t> read{0};
    std::atomic<uint64_t> consumed{0};
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
};

SeEventRing gRing;

}  // namespace

bool ringPush(const SeEvent &ev, uint64_t *seqAfter) noexcept {
    while (gRing.lock.test_and_set(std::memory_order_acquire)) {
    }
    uint64_t w = gRing.write.load(std::memory_order_relaxed);
    // With write at 8195 and read at 4, 8191 events are pending and the push is refused.
    bool room = w - gRing.read.load(std::memory_order_acquire) < kRingMaxPending;
    if (room) {
        gRing.slots[w & (kRingSize - 1)] = ev;
        gRing.write.store(w + 1, std::memory_order_release);
        if (seqAfter) *seqAfter = w + 1;
    }
    gRing.lock.clear(std::memory_order_release);
    return room;
}

uint64_t ringConsumed() noexcept { return gRing.consumed.load(std::memory_order_acquire); }

uint64_t ringPending() noexcept {
    return gRing.write.load(std::memory_order_acquire) - gRing.read.load(std::memory_order_acquire);
}

void drainEvents() noexcept {
    uint64_t r = gRing.read.load(std::memory_order_relaxed);
    while (r != gRing.write.load(std::memory_order_acquire)) {
        SeEvent ev = gRing.slots[r & (kRingSize - 1)];
        ++r;
        gRing.read.store(r, std::memory_order_release);
        // An event with a NaN or infinite x is dropped but still counted as consumed, so a wait
        // for its sequence number ends.
        if (std::isfinite(ev.x)) dispatchEvent(ev);
        // Published only once the event is applied: se_inst_free relies on it.
        gRing.consumed.store(r, std::memory_order_release);
    }
}

}  // namespace se
