#include "Y4Foundation/Y4Mutex.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Y4Foundation/Y4CrashReport.h"
#include "Y4Foundation/Y4String.h"
#include "platform/win/SysInfoApi.h"
#include "platform/win/ThreadApi.h"

namespace Zorv {

namespace {

std::atomic<int64_t> g_watchdogMs{Y4Mutex::kWatchdogPeriod.count()};
// The real length of one slice of a kernel-mutex wait: never so short that a time scale makes the wait a spin.
constexpr std::chrono::milliseconds kShortestSlice{10};
constexpr std::chrono::hours kLongestSlice{1};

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
    // The period is program time, which the tick count keeps at the host's clock scale. Each slice of the wait
    // lasts half the rest of the period at the pace the tick count has kept in this round: a few wake-ups per
    // period, which ends within kShortestSlice of its program-time end.
    auto realStart = std::chrono::steady_clock::now();
    ULONGLONG tickStart = GetTickCount64();
    std::chrono::nanoseconds slice = kShortestSlice;
    while (!_native->kernel.try_lock_for(slice)) {
        const auto period = static_cast<ULONGLONG>(g_watchdogMs.load());
        const ULONGLONG passed = GetTickCount64() - tickStart;
        if (passed >= period) {
            Y4String reason = Y4String::formatted(u"Y4Mutex(%d)", static_cast<int32_t>(GetCurrentThreadId()));
            writeCrashReport(nullptr, reason.c_str());
            realStart = std::chrono::steady_clock::now();
            tickStart = GetTickCount64();
            slice = kShortestSlice;
            continue;
        }
        using Span = std::chrono::duration<double, std::nano>;
        const Span real = std::chrono::steady_clock::now() - realStart;
        const Span half = passed == 0 ? Span(kShortestSlice) : real * (double(period - passed) / double(passed) / 2);
        slice = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::clamp<Span>(half, Span(kShortestSlice), Span(kLongestSlice)));
    }
}

void Y4Mutex::unlock() {
    if (_kernel)
        _native->kernel.unlock();
    else
        _native->section.unlock();
}

}  // namespace Zorv
