#pragma once

#include <boost/thread/mutex.hpp>

#include "Y4Foundation/Y4Object.h"

namespace Zorv {

// The light locks' common shape.
class Y4AutoLockable : public Y4Object {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// A light, non-recursive lock for short critical sections.
class Y4Lock : public Y4AutoLockable {
public:
    Y4Lock() = default;
    Y4Lock(const Y4Lock&) = delete;
    Y4Lock& operator=(const Y4Lock&) = delete;
    ~Y4Lock() override;

    void lock() override;
    void unlock() override;

private:
    boost::mutex _mutex;
};

// Holds a lockable object for a scope.
template <class L>
class Y4ScopedLock {
public:
    explicit Y4ScopedLock(L& lock) : _lock(lock) { _lock.lock(); }
    ~Y4ScopedLock() { _lock.unlock(); }
    Y4ScopedLock(const Y4ScopedLock&) = delete;
    Y4ScopedLock& operator=(const Y4ScopedLock&) = delete;

private:
    L& _lock;
};

}  // namespace Zorv
