/*
 * Re-entrant lock over a boost mutex: the owner's thread key and a depth count let the owning
 * thread lock again without blocking.
 */
#include "Y4Foundation/Y4RecursiveLock.h"

namespace Zorv {

namespace {

uint64_t currentThreadKey() {
    // Any non-zero value unique among live threads.
    static thread_local char marker;
    return reinterpret_cast<uintptr_t>(&marker);
}

}  // namespace

Y4RecursiveLock::~Y4RecursiveLock() = default;

void Y4RecursiveLock::lock() {
    uint64_t self = currentThreadKey();
    // Only the owning thread can find its own key here; any other thread sees another key or 0,
    // and goes on to block on the mutex.
    if (_owner.load() == self) {
        ++_count;
        return;
    }
    _mutex.lock();
    _owner.exchange(self);
    _count = 1;
}

void Y4RecursiveLock::unlock() {
    if (--_count == 0) {
        _owner.exchange(0);
        _mutex.unlock();
    }
}

}  // namespace Zorv
