#include "Y4Foundation/Y4Mutex.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Y4Foundation/Y4CrashReport.h"
#include "Y4Foundation/Y4String.h"
#include "platform/host/Clock.h"

namespace Zorv {

namespace {

std::atomic<int64_t> g_watchdogMs{Y4Mutex::kWatchdogPeriod.count()};

}  // namespace

struct Y4Mutex::Native {
    std::recursive_mutex section;
    std::recursive_timed_mutex kernel;
};

Y4Mutex::Y4Mutex(bool useKernelMutex) : _native(std::make_unique<Native>()), _kernel(useKernelMutex) {}

Y4Mutex::~Y4Mutex() = default;

std::chrono::milliseconds Y4Mutex::setWatchdogPeriod(std::chrono::milliseconds period) {
    return std::chrono::milliseconds(g_watchdogMs.exchange(period.count()));
}

void Y4Mutex::lock() {
    if (!_kernel) {
        _native->section.lock();
        return;
    }
    // The period is program time: the host's clock scale shortens it with every other wait, but never into a spin.
    auto period = [] {
        return std::max<std::chrono::nanoseconds>(
            vantu::host::Clock::realDuration(static_cast<uint32_t>(g_watchdogMs.load())),
            std::chrono::milliseconds(10));
    };
    while (!_native->kernel.try_lock_for(period())) {
        Y4String reason = Y4String::formatted(u"Y4Mutex(%d)", static_cast<int32_t>(gettid()));
        writeCrashReport(nullptr, reason.c_str());
    }
}

void Y4Mutex::unlock() {
    if (_kernel)
        _native->kernel.unlock();
    else
        _native->section.unlock();
}

}  // namespace Zorv
