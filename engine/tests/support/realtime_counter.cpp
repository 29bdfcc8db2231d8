// The counted functions are defined here, in the test program, so they come
// before the C library's and a sanitizer's own in symbol lookup: each counts
// the call when its thread has a scope open and forwards it to the next
// definition (the sanitizer's, or the C library's).
#include "realtime_counter.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// All three are per thread and shared by the scopes on it, so keep one scope open per thread at a
// time: opening a second resets the counts, and closing it stops the counting. Being thread-local,
// they need no atomics or locks, which the counted functions could not use.
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
thread_local long tBlockingCalls = 0;

void countAllocation() {
    if (tCounting) ++tAllocations;
}
void countBlocking() {
    if (tCounting) ++tBlockingCalls;
}

// The next definitions, looked up once. Looking them up may itself allocate:
// such allocations come from a small static block that is never freed.
struct Next {
    void *(*malloc)(size_t);
    void *(*calloc)(size_t, size_t);
    void *(*realloc)(void *, size_t);
    void (*free)(void *);
    void *(*aligned_alloc)(size_t, size_t);
    int (*posix_memalign)(void **, size_t, size_t);
    void *(*memalign)(size_t, size_t);
    void *(*valloc)(size_t);
    void *(*pvalloc)(size_t);
    int (*mutexLock)(pthread_mutex_t *);
    int (*mutexTimedLock)(pthread_mutex_t *, const timespec *);
    int (*condWait)(pthread_cond_t *, pthread_mutex_t *);
    int (*condTimedWait)(pthread_cond_t *, pthread_mutex_t *, const timespec *);
    int (*nanosleep)(const timespec *, timespec *);
    int (*clockNanosleep)(clockid_t, int, const timespec *, timespec *);
    int (*usleep)(useconds_t);
    unsigned (*sleep)(unsigned);
    ssize_t (*read)(int, void *, size_t);
    ssize_t (*write)(int, const void *, size_t);
    int (*poll)(pollfd *, nfds_t, int);
    int (*ppoll)(pollfd *, nfds_t, const timespec *, const sigset_t *);
    int (*select)(int, fd_set *, fd_set *, fd_set *, timeval *);
};

// Written only by lookUp and read without a lock. Callers go through resolved() first, so that the
// pointers are visible to their thread.
Next gNext;
std::atomic<int> gState{0};  // 0 not looked up, 1 looking up, 2 ready

// RTLD_NEXT continues the symbol search after this program, which skips the wrappers below and so
// keeps them from calling themselves. A name that is not found leaves a null pointer.
template <class F>
void find(F &f, const char *name, const char *version = nullptr) {
    void *p = version ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
    f = reinterpret_cast<F>(p);
}

// Runs while gState is 1. An allocation made by dlsym comes back into the wrappers below, where
// resolved() answers false and the static block serves it.
void lookUp() {
    find(gNext.malloc, "malloc");
    find(gNext.calloc, "calloc");
    find(gNext.realloc, "realloc");
    find(gNext.free, "free");
    find(gNext.aligned_alloc, "aligned_alloc");
    find(gNext.posix_memalign, "posix_memalign");
    find(gNext.memalign, "memalign");
    find(gNext.valloc, "valloc");
    find(gNext.pvalloc, "pvalloc");
    find(gNext.mutexLock, "pthread_mutex_lock");
    find(gNext.mutexTimedLock, "pthread_mutex_timedlock");
    // The condition variables of today, not the 2.2.5 compatibility ones.
    find(gNext.condWait, "pthread_cond_wait", "GLIBC_2.3.2");
    find(gNext.condTimedWait, "pthread_cond_timedwait", "GLIBC_2.3.2");
    find(gNext.nanosleep, "nanosleep");
    find(gNext.clockNanosleep, "clock_nanosleep");
    find(gNext.usleep, "usleep");
    find(gNext.sleep, "sleep");
    find(gNext.read, "read");
    find(gNext.write, "write");
    find(gNext.poll, "poll");
    find(gNext.ppoll, "ppoll");
    find(gNext.select, "select");
}

// Allocations made while the lookup runs come from a static block.
alignas(64) unsigned char gEarly[1 << 16];
// Only grows. The atomic add hands every request its own range, so no lock is needed.
std::atomic<size_t> gEarlyUsed{0};
// Tells a call made from inside the lookup, which must not wait, from a call on another thread,
// which must.
thread_local bool tLookingUp = false;

// free and realloc ask this first, because the C library never handed out these blocks and must
// not be given them.
bool early(const void *p) {
    auto *b = static_cast<const unsigned char *>(p);
    return b >= gEarly && b < gEarly + sizeof gEarly;
}

void *earlyAllocation(size_t n, size_t alignment = 16) {
    // Rounds the size up to a multiple of the alignment: 20 bytes at alignment 16 become 32. The
    // reservation is 48, the extra 16 leaving room to round the start up as well.
    const size_t size = (n + alignment - 1) / alignment * alignment;
    size_t at = gEarlyUsed.fetch_add(size + alignment);
    // A request that does not fit returns null like a failed malloc, and the space it reserved is
    // not given back.
    if (at + size + alignment > sizeof gEarly) return nullptr;
    at = (at + alignment - 1) / alignment * alignment;
    return gEarly + at;
}

// Runs the lookup once; false only on the thread inside it (a call made by
// the lookup itself), others wait for it to finish.
bool resolved() {
    // This acquire pairs with the release store below: a thread that reads 2 also sees every
    // pointer in gNext.
    if (gState.load(std::memory_order_acquire) == 2) return true;
    // Must come before the wait loop, or the thread doing the lookup would wait for itself.
    if (tLookingUp) return false;
    tLookingUp = true;
    int expected = 0;
    // Only one thread can move the state from 0 to 1, and that one does the lookup. The rest fail
    // the exchange and go on to the loop.
    if (gState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        lookUp();
        gState.store(2, std::memory_order_release);
    }
    // Spins instead of taking a mutex, because pthread_mutex_lock is itself one of the wrapped
    // functions. The thread that did the lookup finds 2 here and passes straight through.
    while (gState.load(std::memory_order_acquire) != 2) {
    }
    tLookingUp = false;
    return true;
}

// Before anything else of the program runs.
[[gnu::constructor(101)]] void lookUpFirst() { resolved(); }

}  // namespace

namespace se_test {

// Counting is switched on last, after the lookup and the reset, so the scope starts from zero with
// none of its own setup counted.
RealTimeScope::RealTimeScope() {
    resolved();
    tAllocations = tBlockingCalls = 0;
    tCounting = true;
}

RealTimeScope::~RealTimeScope() { tCounting = false; }

// Both read the calling thread's counters, so ask on the thread that opened the scope; another
// thread would get its own numbers. They can be read while the scope is still open.
long RealTimeScope::allocations() const { return tAllocations; }
long RealTimeScope::blockingCalls() const { return tBlockingCalls; }

}  // namespace se_test

extern "C" {

// The entry is counted before it is forwarded, so a request that fails counts too.
void *malloc(size_t n) {
    countAllocation();
    return resolved() ? gNext.malloc(n) : earlyAllocation(n);
}

void *calloc(size_t count, size_t size) {
    countAllocation();
    if (resolved()) return gNext.calloc(count, size);
    // The static path needs its own overflow check, since the product could wrap to a small size
    // and return a block that is too short. Testing size first avoids a division by zero.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return earlyAllocation(count * size);  // the static block starts zeroed
}

// A resize counts once even when it moves a block out of the static area, because it calls
// gNext.malloc and not the counted malloc. A null p is not in the static block, so once the lookup
// is done it goes to the next realloc, which treats it as a plain allocation.
void *realloc(void *p, size_t n) {
    countAllocation();
    const bool ready = resolved();
    if (ready && !early(p)) return gNext.realloc(p, n);
    // A block from the static one: its size is unknown, but it cannot run
    // past the end of the static block.
    void *q = ready ? gNext.malloc(n) : earlyAllocation(n);
    // Copies n bytes or up to the end of the static block, whichever is less: with p 64 bytes
    // before that end and n = 200, 64 bytes are copied. Bytes beyond the old block may come along,
    // which is harmless as they are still inside gEarly.
    if (q && p) std::memcpy(q, p, std::min<size_t>(n, gEarly + sizeof gEarly - static_cast<unsigned char *>(p)));
    return q;
}

void free(void *p) {
    countAllocation();
    // Freeing null has been counted by now, as it is still an entry into the allocator. Static
    // blocks are simply left where they are.
    if (!p || early(p)) return;
    if (resolved()) gNext.free(p);
}

void *aligned_alloc(size_t alignment, size_t n) {
    countAllocation();
    return resolved() ? gNext.aligned_alloc(alignment, n) : earlyAllocation(n, alignment);
}

int posix_memalign(void **out, size_t alignment, size_t n) {
    countAllocation();
    if (resolved()) return gNext.posix_memalign(out, alignment, n);
    *out = earlyAllocation(n, alignment);
    // posix_memalign reports failure through its return value, not through a null result or errno.
    return *out ? 0 : ENOMEM;
}

void *memalign(size_t alignment, size_t n) {
    countAllocation();
    return resolved() ? gNext.memalign(alignment, n) : earlyAllocation(n, alignment);
}

void *valloc(size_t n) {
    countAllocation();
    return resolved() ? gNext.valloc(n) : earlyAllocation(n, 4096);
}

void *pvalloc(size_t n) {
    countAllocation();
    return resolved() ? gNext.pvalloc(n) : earlyAllocation(n, 4096);
}

// Counted whether or not the lock is contended: the rule is about calls that can block, and a free
// mutex in a test may be a held one in use.
int pthread_mutex_lock(pthread_mutex_t *m) {
    countBlocking();
    resolved();
    return gNext.mutexLock(m);
}

int pthread_mutex_timedlock(pthread_mutex_t *m, const timespec *t) {
    countBlocking();
    resolved();
    return gNext.mutexTimedLock(m, t);
}

int pthread_cond_wait(pthread_cond_t *c, pthread_mutex_t *m) {
    countBlocking();
    resolved();
    return gNext.condWait(c, m);
}

int pthread_cond_timedwait(pthread_cond_t *c, pthread_mutex_t *m, const timespec *t) {
    countBlocking();
    resolved();
    return gNext.condTimedWait(c, m, t);
}

int nanosleep(const timespec *t, timespec *left) {
    countBlocking();
    resolved();
    return gNext.nanosleep(t, left);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec *t, timespec *left) {
    countBlocking();
    resolved();
    return gNext.clockNanosleep(clock, flags, t, left);
}

int usleep(useconds_t us) {
    countBlocking();
    resolved();
    return gNext.usleep(us);
}

unsigned sleep(unsigned s) {
    countBlocking();
    resolved();
    return gNext.sleep(s);
}

// Counted for any descriptor, including a non-blocking one, since only the number is seen here.
ssize_t read(int fd, void *buf, size_t n) {
    countBlocking();
    resolved();
    return gNext.read(fd, buf, n);
}

ssize_t write(int fd, const void *buf, size_t n) {
    countBlocking();
    resolved();
    return gNext.write(fd, buf, n);
}

// A timeout of 0, which returns at once, is counted as well.
int poll(pollfd *fds, nfds_t n, int timeout) {
    countBlocking();
    resolved();
    return gNext.poll(fds, n, timeout);
}

int ppoll(pollfd *fds, nfds_t n, const timespec *t, const sigset_t *mask) {
    countBlocking();
    resolved();
    return gNext.ppoll(fds, n, t, mask);
}

int select(int n, fd_set *r, fd_set *w, fd_set *e, timeval *t) {
    countBlocking();
    resolved();
    return gNext.select(n, r, w, e, t);
}

}  // extern "C"

// operator new and delete go through the counted malloc family.
namespace {

// Calls the wrappers above, so one operator new counts as one allocation. A size of 0 is raised to
// 1 because new must return a non-null pointer for it, while malloc(0) may return null.
void *allocate(size_t n, size_t alignment) {
    void *p = nullptr;
    // malloc already meets alignments up to that of max_align_t, and plain new passes 0, so only
    // over-aligned types, such as one aligned to 64, take the other branch.
    if (alignment <= alignof(std::max_align_t))
        p = malloc(n ? n : 1);
    else if (posix_memalign(&p, alignment, n ? n : 1) != 0)
        p = nullptr;
    return p;
}

void *allocateOrThrow(size_t n, size_t alignment = 0) {
    if (void *p = allocate(n, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

// All the replaceable forms are defined together so that memory from any new here can be released
// by any delete here, through the same malloc family.
void *operator new(size_t n) { return allocateOrThrow(n); }
void *operator new[](size_t n) { return allocateOrThrow(n); }
void *operator new(size_t n, std::align_val_t a) { return allocateOrThrow(n, size_t(a)); }
void *operator new[](size_t n, std::align_val_t a) { return allocateOrThrow(n, size_t(a)); }
// The nothrow forms hand the null back to the caller where the others throw bad_alloc.
void *operator new(size_t n, const std::nothrow_t &) noexcept { return allocate(n, 0); }
void *operator new[](size_t n, const std::nothrow_t &) noexcept { return allocate(n, 0); }
void *operator new(size_t n, std::align_val_t a, const std::nothrow_t &) noexcept { return allocate(n, size_t(a)); }
void *operator new[](size_t n, std::align_val_t a, const std::nothrow_t &) noexcept { return allocate(n, size_t(a)); }
// The deletes ignore size and alignment, since free accepts blocks from malloc and from
// posix_memalign alike. Each one counts as an entry into the allocator.
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { free(p); }
