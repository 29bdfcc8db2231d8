// Counts heap allocations made through operator new while armed.
#pragma once
#include <atomic>

namespace se_test {
extern std::atomic<long> gAllocations;
extern std::atomic<bool> gCountAllocations;

struct AllocationScope {
    AllocationScope() {
        gAllocations = 0;
        gCountAllocations = true;
    }
    ~AllocationScope() { gCountAllocations = false; }
    long count() const { return gAllocations.load(); }
};
}  // namespace se_test
