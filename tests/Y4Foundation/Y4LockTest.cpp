#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "Y4Foundation/Y4Lock.h"
#include "Y4Foundation/Y4Mutex.h"
#include "Y4Foundation/Y4RecursiveLock.h"
#include "platform/host/Clock.h"
#include "tests/Y4Foundation/CrashDir.h"
#include "tests/support/WaitUntil.h"

using namespace Zorv;
using namespace std::chrono_literals;

namespace {

// The scheduler state of a thread of this process ('R' running, 'S' sleeping, ...), or 0 once it has gone.
char threadState(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Takes the lock on another thread; acquired() tells whether it has it yet.
template <class L>
class Contender {
public:
    explicit Contender(L& lock)
        : _done(std::async(std::launch::async, [this, &lock] {
              _tid = static_cast<pid_t>(::syscall(SYS_gettid));
              _trying = true;
              lock.lock();
              _acquired = true;
              lock.unlock();
          })) {}
    ~Contender() { _done.wait_for(10s); }

    bool acquired() const { return _acquired; }
    bool waitAcquired() { return _done.wait_for(10s) == std::future_status::ready && _acquired; }
    // Waits until the contender sleeps inside lock(): proof that the lock holds it off, whatever the machine's load.
    // False when it got the lock instead or the wait ran out.
    bool waitBlocked() {
        auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end && !_acquired) {
            if (_trying && threadState(_tid) == 'S') return !_acquired;
            std::this_thread::yield();
        }
        return false;
    }

private:
    std::atomic<bool> _acquired{false};
    std::atomic<bool> _trying{false};
    std::atomic<pid_t> _tid{0};
    std::future<void> _done;
};

}  // namespace

TEST(Y4LockTest, SecondThreadWaitsForUnlock) {
    Y4Lock lock;
    lock.lock();
    Contender<Y4Lock> other(lock);
    EXPECT_TRUE(other.waitBlocked());
    EXPECT_FALSE(other.acquired());
    lock.unlock();
    EXPECT_TRUE(other.waitAcquired());
}

TEST(Y4LockTest, RecursiveLockIsReleasedAtTheLastUnlock) {
    Y4RecursiveLock lock;
    lock.lock();
    lock.lock();
    lock.lock();
    Contender<Y4RecursiveLock> other(lock);
    lock.unlock();
    lock.unlock();
    EXPECT_TRUE(other.waitBlocked());
    EXPECT_FALSE(other.acquired());
    lock.unlock();
    EXPECT_TRUE(other.waitAcquired());
    // Free again for this thread.
    lock.lock();
    lock.unlock();
}

TEST(Y4LockTest, CriticalSectionMutexIsReentrant) {
    Y4Mutex mutex(false);
    mutex.lock();
    mutex.lock();
    Contender<Y4Mutex> other(mutex);
    mutex.unlock();
    EXPECT_TRUE(other.waitBlocked());
    EXPECT_FALSE(other.acquired());
    mutex.unlock();
    EXPECT_TRUE(other.waitAcquired());
}

using Y4MutexWatchdogTest = CrashDirTest;

TEST_F(Y4MutexWatchdogTest, LongWaitWritesOneReportPerPeriodThenAcquires) {
    auto previous = Y4Mutex::setWatchdogPeriod(300ms);
    Y4Mutex mutex(true);
    ASSERT_TRUE(mutex.isKernelMutex());
    mutex.lock();
    mutex.lock();  // re-entrant for the owner
    std::atomic<pid_t> waiter{0};
    std::chrono::steady_clock::duration waited{};
    auto done = std::async(std::launch::async, [&] {
        waiter = gettid();
        auto start = std::chrono::steady_clock::now();
        mutex.lock();
        waited = std::chrono::steady_clock::now() - start;
        mutex.unlock();
    });
    // Held until the waiter has written two reports, however slowly a loaded machine lets it get there.
    vantu::test::waitUntil([&] { return reports().size() >= 2; }, 20s, 10ms);
    EXPECT_EQ(done.wait_for(0ms), std::future_status::timeout);
    mutex.unlock();
    mutex.unlock();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    Y4Mutex::setWatchdogPeriod(previous);

    auto found = reports();
    ASSERT_GE(found.size(), 2u);
    // Never more than one report per full period of waiting.
    EXPECT_LE(static_cast<int64_t>(found.size()), static_cast<int64_t>(waited / 300ms));
    std::string reason = ".Y4Mutex(" + std::to_string(waiter.load()) + ").";
    for (const auto& p : found) {
        EXPECT_NE(p.filename().string().find(reason), std::string::npos) << p;
        std::u16string text = readReport(p);
        EXPECT_EQ(text.find(u"Exception Code"), std::u16string::npos);
        EXPECT_NE(text.find(u"Call Stack:"), std::u16string::npos);
    }
}

TEST_F(Y4MutexWatchdogTest, AFastClockShortensThePeriodButNeverMakesTheWaitASpin) {
    // 300 ms of program time is 30 microseconds here: the watchdog still waits 10 ms of real time per report.
    vantu::host::ScopedTimeScale fast(0.0001);
    auto previous = Y4Mutex::setWatchdogPeriod(300ms);
    Y4Mutex mutex(true);
    mutex.lock();
    std::chrono::steady_clock::duration waited{};
    auto done = std::async(std::launch::async, [&] {
        auto start = std::chrono::steady_clock::now();
        mutex.lock();
        waited = std::chrono::steady_clock::now() - start;
        mutex.unlock();
    });
    vantu::test::waitUntil([&] { return reports().size() >= 3; }, 20s, 10ms);
    mutex.unlock();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    Y4Mutex::setWatchdogPeriod(previous);
    EXPECT_GE(reports().size(), 3u);
    EXPECT_LE(static_cast<int64_t>(reports().size()), static_cast<int64_t>(waited / 10ms) + 1);
}
