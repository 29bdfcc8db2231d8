// Proof that code keeps the real-time rules: while a scope is open, every
// entry into the allocator (the malloc family, aligned_alloc, posix_memalign,
// free, operator new and delete) and every call that can block (mutex locks,
// condition waits, sleeps, read, write, poll, select) made on the thread that
// opened it is counted. Other threads are not counted.
#pragma once

namespace se_test {

class RealTimeScope {
public:
    RealTimeScope();
    ~RealTimeScope();
    RealTimeScope(const RealTimeScope &) = delete;
    RealTimeScope &operator=(const RealTimeScope &) = delete;

    long allocations() const;
    long blockingCalls() const;
};

}  // namespace se_test
