#pragma once

#include <chrono>
#include <memory>

#include "Y4Foundation/Y4Object.h"

namespace Zorv {

class Y4MutexLockable : public Y4Object {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// A critical section, or a kernel mutex whose wait never gives up but writes a crash report "Y4Mutex(<thread id>)"
// for every watchdog period (30 minutes) that it lasts. Both kinds are re-entrant for their owner thread.
class Y4Mutex : public Y4MutexLockable {
public:
    explicit Y4Mutex(bool useKernelMutex = false);
    Y4Mutex(const Y4Mutex&) = delete;
    Y4Mutex& operator=(const Y4Mutex&) = delete;
    ~Y4Mutex() override;

    void lock() override;
    void unlock() override;

    bool isKernelMutex() const { return _kernel; }

    static constexpr std::chrono::milliseconds kWatchdogPeriod{1800000};
    // The watchdog period of kernel-mutex waits (tests shorten it); returns the previous one.
    static std::chrono::milliseconds setWatchdogPeriod(std::chrono::milliseconds period);

private:
    struct Native;
    std::unique_ptr<Native> _native;
    bool _kernel;
};

}  // namespace Zorv
