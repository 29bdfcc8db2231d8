/*
 * Replaces the plain global operator new and delete with versions built on malloc and free, adding
 * one to a shared counter per request while the flag is set.
 */
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace se_test {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCountAllocations{false};
}  // namespace se_test

namespace {
void *counted(std::size_t n) {
    if (se_test::gCountAllocations.load(std::memory_order_relaxed)) ++se_test::gAllocations;
    // malloc(0) may return null, which would be taken for exhaustion here.
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void *operator new(std::size_t n) { return counted(n); }
void *operator new[](std::size_t n) { return counted(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
