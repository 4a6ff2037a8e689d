/*
 * Runs Y4Thread subclasses through their life cycle and checks the order of hooks and life-cycle
 * notifications, and the state seen inside and after the body. It also covers waiting, stopping,
 * deleting, running again, the assertion for destroying a running thread, the priority table, the
 * exception handlers and the request table. Journal gathers lines from the test thread, the worker
 * and the notification observers under one mutex, so a test can compare one ordered list.
 * RecordingThread and Observation write to the same Journal, which lets hooks and notifications be
 * checked interleaved. The failure and lifetime fixtures derive from CrashDirTest, whose reports()
 * counts the crash reports left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4NotificationCenter.h"
#include "Y4Foundation/Y4Thread.h"
#include "Y4Foundation/Y4ThreadManager.h"
#include "tests/Y4Foundation/CrashDir.h"
#include "tests/support/WaitUntil.h"

namespace Zorv {
namespace {

using namespace std::chrono_literals;

// Records hook calls and the life-cycle notifications about one thread, in the order they happen.
class Journal {
public:
    // Called from the worker and from observers, so every access goes under mutex_.
    void add(const std::string& line) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(line);
    }
    // Returns a copy, so the caller can read it while other threads keep adding.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class RecordingThread : public Y4Thread {
public:
    RecordingThread(Journal& journal, Y4ThreadManager* manager)
        : Y4Thread(Y4String(u"Recorder"), manager), journal_(journal) {}
    ~RecordingThread() override = default;

    // Written by the body and read by the test after waitUntilFinished, hence atomics; -1 shows
    // the body never ran.
    std::atomic<int> stateInBody{-1};
    std::atomic<bool> runningInBody{false};
    std::atomic<bool> listedInBody{false};

protected:
    void threadWillStart() override { journal_.add("willStart"); }
    void threadDidStart() override { journal_.add("didStart"); }
    void threadMain() override {
        journal_.add("main");
        // Captured inside the body: what state and isRunning report while it runs, and whether the
        // manager lists this thread then.
        stateInBody = state();
        runningInBody = isRunning();
        auto listed = manager()->threads();
        listedInBody = std::find(listed.begin(), listed.end(), this) != listed.end();
    }
    void threadDidFinish() override { journal_.add("didFinish"); }
    void threadDidTerminate() override { journal_.add("didTerminate"); }

private:
    Journal& journal_;
};

// Observes the six life-cycle notifications on the default centre while it lives.
class Observation : public Y4Object {
public:
    // Registers one handler per notification name; each lambda holds a reference to journal, so
    // the Journal must outlive this object.
    Observation(Journal& journal, Y4Object* thread, Y4Object* manager) {
        const Y4String* names[] = {&Y4ThreadStartingNotification,   &Y4ThreadStartedNotification,
                                   &Y4ThreadFinishedNotification,   &Y4ThreadTerminatedNotification,
                                   &Y4ThreadRegisteredNotification, &Y4ThreadUnregisteredNotification};
        for (const Y4String* name : names) {
            Y4NotificationCenter::defaultCenter().addObserver(
                this,
                [&journal, thread, manager](Y4Object*, const Y4Notification& n) {
                    std::string text = n.name().toUtf8();
                    // Manager notifications must carry the thread's address as user value, and
                    // thread notifications must come from the thread with user value 0; anything
                    // else gets " ?" so the list comparison fails.
                    if (n.sender() == manager) {
                        text += n.userValue() == reinterpret_cast<std::uintptr_t>(thread) ? " by manager" : " ?";
                    } else if (n.sender() != thread || n.userValue() != 0) {
                        text += " ?";
                    }
                    journal.add(text);
                },
                *name);
        }
    }
    // Drops every registration for this object, so no handler fires with a dangling journal after
    // the test.
    ~Observation() override { Y4NotificationCenter::defaultCenter().removeObserver(this); }
};

TEST(Y4ThreadTest, StagesAndNotificationsComeInOrder) {
    Journal journal;
    Y4ThreadManager manager(Y4String(u"TestManager"));
    RecordingThread thread(journal, &manager);
    // Declared last so it is destroyed first and stops observing before the thread and manager go.
    Observation observation(journal, &thread, &manager);

    // run(false) returns without waiting for the start; waitUntilFinished is what makes the
    // journal complete.
    ASSERT_TRUE(thread.run(false));
    thread.waitUntilFinished();

    // Each hook comes just before its notification; registration follows the starting notification
    // and unregistration follows the finished one.
    std::vector<std::string> expected = {
        "willStart",    "Y4ThreadStartingNotification",   "Y4ThreadRegisteredNotification by manager",
        "didStart",     "Y4ThreadStartedNotification",    "main",
        "didFinish",    "Y4ThreadFinishedNotification",   "Y4ThreadUnregisteredNotification by manager",
        "didTerminate", "Y4ThreadTerminatedNotification",
    };
    EXPECT_EQ(journal.lines(), expected);
    EXPECT_EQ(thread.stateInBody.load(), Y4Thread::kRunning);
    EXPECT_TRUE(thread.runningInBody.load());
    EXPECT_TRUE(thread.listedInBody.load());
    // Afterwards the manager lists nothing, and the object is idle with no id and no handle.
    EXPECT_TRUE(manager.threads().empty());
    EXPECT_EQ(thread.state(), Y4Thread::kIdle);
    EXPECT_EQ(thread.threadId(), 0u);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.hasHandle());
}

TEST(Y4ThreadTest, DefaultManagerIsUsedWithoutOne) {
    Journal journal;
    RecordingThread thread(journal, nullptr);
    // A null manager is replaced by the default one.
    EXPECT_EQ(thread.manager(), &Y4ThreadManager::defaultManager());
    // The empty braces show no thread is registered with the default manager at this point.
    EXPECT_EQ(Y4ThreadManager::defaultManager().toString(), u"\"DefaultManager\"={  }");
}

// A worker whose last hook still writes to the object some time after isRunning turned false.
class SlowTerminatingThread : public Y4Thread {
public:
    SlowTerminatingThread() : Y4Thread(Y4String(u"Slow"), nullptr) {}
    ~SlowTerminatingThread() override = default;

    std::atomic<bool> stopRequested{false};
    std::atomic<int> stopCalls{0};
    std::vector<int> trail;

protected:
    // Polls the flag set by threadStopRequested, so stop() ends the body within about a
    // millisecond.
    void threadMain() override {
        while (!stopRequested) Y4Thread::sleep(1);
    }
    void threadStopRequested() override {
        ++stopCalls;
        stopRequested = true;
    }
    void threadDidTerminate() override {
        // The delay puts the write well after the body ends, so the test shows whether
        // waitUntilFinished also waits for this last hook.
        std::this_thread::sleep_for(20ms);
        trail.assign(64, 7);  // touches the object's memory
    }
};

TEST(Y4ThreadTest, OwnerMayDeleteTheObjectRightAfterWaitUntilFinished) {
    for (int round = 0; round < 5; ++round) {
        auto* thread = new SlowTerminatingThread();
        ASSERT_TRUE(thread->run(true));
        EXPECT_TRUE(thread->isRunning());
        thread->stop();
        thread->waitUntilFinished();
        // stop() must reach threadStopRequested exactly once.
        EXPECT_EQ(thread->stopCalls.load(), 1);
        EXPECT_EQ(thread->trail.size(), 64u);  // the last hook has run
        EXPECT_FALSE(thread->hasHandle());
        delete thread;  // ASan reports a use after free should the thread still touch it
    }
}

TEST(Y4ThreadTest, IdleObjectWaitsAndStopsAtOnce) {
    SlowTerminatingThread thread;
    // On an object that never ran, waitUntilFinished returns at once and stop() calls no hook.
    thread.waitUntilFinished();
    EXPECT_FALSE(thread.hasHandle());
    thread.stop();
    EXPECT_EQ(thread.stopCalls.load(), 0);
    EXPECT_FALSE(thread.isRunning());
    // The name in quotes, then the thread id in brackets, 0 when none runs.
    EXPECT_EQ(thread.toString(), u"\"Slow\"(0)");
}

TEST(Y4ThreadTest, ToStringOfARunningThreadShowsItsId) {
    SlowTerminatingThread thread;
    ASSERT_TRUE(thread.run(true));
    // The id is polled first so the expectation is formatted with a real id.
    ASSERT_TRUE(vantu::test::waitUntil([&] { return thread.threadId() != 0; }, 5s, 1ms));
    Y4String expected;
    expected.format(u"\"Slow\"(%u)", thread.threadId());
    EXPECT_EQ(thread.toString(), expected);
    thread.stop();
    thread.waitUntilFinished();
}

class BlockingThread : public Y4Thread {
public:
    BlockingThread() : Y4Thread(Y4String(u"Blocking"), nullptr) {}
    ~BlockingThread() override = default;
    std::atomic<bool> release{false};
    std::atomic<int> bodies{0};

protected:
    void threadMain() override {
        ++bodies;
        // The wait is limited to five seconds, so a release that never comes fails the test
        // instead of hanging it.
        ASSERT_TRUE(vantu::test::waitUntil([&] { return release.load(); }, 5s, 1ms));
    }
};

TEST(Y4ThreadTest, RunWaitingUntilStartedReturnsInTheBody) {
    BlockingThread thread;
    ASSERT_TRUE(thread.run(true));
    // run(true) returns only after the start stage, so the state has left kStarting.
    EXPECT_NE(thread.state(), Y4Thread::kStarting);
    EXPECT_TRUE(thread.isRunning());
    thread.release = true;
    thread.waitUntilFinished();
    EXPECT_FALSE(thread.isRunning());
}

TEST(Y4ThreadTest, RunsAgainOnceIdleButNotWhileRunning) {
    BlockingThread thread;
    ASSERT_TRUE(thread.run(true));
    // Refused while the first body still waits for release.
    EXPECT_FALSE(thread.run(false));  // a second thread on the same object is refused
    thread.release = true;
    thread.waitUntilFinished();
    // Reset before the second run, or the new body would end at once.
    thread.release = false;
    ASSERT_TRUE(thread.run(false));
    thread.release = true;
    thread.waitUntilFinished();
    EXPECT_EQ(thread.bodies.load(), 2);
}

// The body waits on a flag outside the object, so it never touches a destroyed member.
std::atomic<bool> g_releaseOutside{false};

class OutsideBlockingThread : public Y4Thread {
public:
    OutsideBlockingThread() : Y4Thread(Y4String(u"OutsideBlocking"), nullptr) {}

protected:
    void threadMain() override {
        while (!g_releaseOutside.load()) std::this_thread::sleep_for(1ms);
    }
};

class Y4ThreadLifetimeTest : public CrashDirTest {};

TEST_F(Y4ThreadLifetimeTest, DestroyingARunningThreadIsAnAssertion) {
    // The variable sends the assertion text to standard error, where EXPECT_DEATH matches it; the
    // pattern escapes the parentheses as a regular expression.
    setenv("VANTU_DEBUG", "1", 1);  // debugger output to standard error
    // Inside the dying child, the body waits on a global flag that nothing sets, so the thread is
    // still running when the object is deleted.
    EXPECT_DEATH(
        {
            g_releaseOutside = false;
            auto* thread = new OutsideBlockingThread;
            thread->run(true);
            delete thread;
        },
        "Y4ASSERT\\(exited_.load\\(\\), a Y4Thread is destroyed while its thread runs");
    unsetenv("VANTU_DEBUG");
    // The dying child leaves exactly one crash report behind.
    EXPECT_EQ(reports().size(), 1u);
}

TEST(Y4ThreadTest, PriorityIsRecordedByTheTable) {
    struct Row {
        std::uint32_t priority;
        int mode;
        int level;
    };
    // In mode 1 the rows put 100 and 99 at time critical, 98 and 50 at highest, 49 and 1 at above
    // normal and 0 at normal; in modes 0, 2 and 7 the same priorities map lower.
    const Row rows[] = {
        {100, 1, THREAD_PRIORITY_TIME_CRITICAL}, {99, 1, THREAD_PRIORITY_TIME_CRITICAL},
        {98, 1, THREAD_PRIORITY_HIGHEST},        {50, 1, THREAD_PRIORITY_HIGHEST},
        {49, 1, THREAD_PRIORITY_ABOVE_NORMAL},   {1, 1, THREAD_PRIORITY_ABOVE_NORMAL},
        {0, 1, THREAD_PRIORITY_NORMAL},          {0xFFFFFFFF, 0, THREAD_PRIORITY_ABOVE_NORMAL},
        {99, 0, THREAD_PRIORITY_ABOVE_NORMAL},   {50, 2, THREAD_PRIORITY_NORMAL},
        {49, 0, THREAD_PRIORITY_BELOW_NORMAL},   {0, 7, THREAD_PRIORITY_LOWEST},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Y4Thread::priorityLevel(r.priority, r.mode), r.level) << r.priority << "/" << r.mode;
    }

    BlockingThread thread;
    // Without a running thread the values are only stored, and the applied level stays normal.
    thread.applyPriority(99, 1);  // not running: stored only
    EXPECT_EQ(thread.priority(), 99u);
    EXPECT_EQ(thread.priorityMode(), 1);
    EXPECT_EQ(thread.appliedPriority(), THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(thread.run(true));
    EXPECT_EQ(thread.appliedPriority(), THREAD_PRIORITY_TIME_CRITICAL);  // applied by the register stage
    // On a running thread the new level applies at once: 0 in mode 0 gives lowest.
    thread.applyPriority(0, 0);
    EXPECT_EQ(thread.appliedPriority(), THREAD_PRIORITY_LOWEST);
    thread.release = true;
    thread.waitUntilFinished();
}

// Handlers that return instead of ending the process.
class FailingThread : public Y4Thread {
public:
    enum Where { inWillStart, inMain };
    FailingThread(Where where, Journal& journal)
        : Y4Thread(Y4String(u"Failing"), nullptr), where_(where), journal_(journal) {}
    ~FailingThread() override = default;
    std::atomic<int> handled{0};

    // These overrides count failures instead of ending the process, so the tests can check what
    // follows.
    void onException(const Y4Exception&) override { ++handled; }
    void onStdException(const std::exception&) override { ++handled; }

protected:
    void threadWillStart() override {
        // Thrown before the body starts, so run itself must fail.
        if (where_ == inWillStart) throw Y4Exception(Y4String(u"FailingThread"), 1, 0);
    }
    void threadMain() override {
        journal_.add("main");
        if (where_ == inMain) throw std::runtime_error("body failed");
    }
    void threadDidFinish() override { journal_.add("didFinish"); }
    void threadDidTerminate() override { journal_.add("didTerminate"); }

private:
    Where where_;
    Journal& journal_;
};

class Y4ThreadFailureTest : public CrashDirTest {};

TEST_F(Y4ThreadFailureTest, ExceptionInTheStartingStageFailsTheRun) {
    Journal journal;
    FailingThread thread(FailingThread::inWillStart, journal);
    EXPECT_FALSE(thread.run(false));
    EXPECT_EQ(thread.handled.load(), 1);
    EXPECT_EQ(thread.state(), Y4Thread::kIdle);
    EXPECT_FALSE(thread.hasHandle());
    // No later hook wrote to the journal after the failed start.
    EXPECT_TRUE(journal.lines().empty());
    EXPECT_EQ(reports().size(), 1u);  // the guard leaves one crash report
}

TEST_F(Y4ThreadFailureTest, ExceptionInTheBodySkipsFinishButTerminates) {
    Journal journal;
    FailingThread thread(FailingThread::inMain, journal);
    ASSERT_TRUE(thread.run(false));
    thread.waitUntilFinished();
    // A throwing body skips threadDidFinish, but threadDidTerminate still runs.
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"main", "didTerminate"}));
    EXPECT_EQ(thread.handled.load(), 1);
    EXPECT_EQ(thread.state(), Y4Thread::kIdle);
    EXPECT_EQ(reports().size(), 1u);  // the guard leaves one crash report
}

}  // namespace
}  // namespace Zorv

namespace Zorv {
namespace {

TEST(Y4ThreadTest, RequestsAreKeptByIdWithoutReply) {
    BlockingThread thread;
    Y4Invocation first(Y4String(u"Camera"), Y4String(u"move"));
    Y4Invocation second(Y4String(u"Camera"), Y4String(u"stop"));
    // The null third argument means no reply; the request is only stored under its id.
    thread.handleRequest(3, first, nullptr);
    ASSERT_NE(thread.request(3), nullptr);
    EXPECT_EQ(thread.request(3)->invocation.toString(), u"Camera.move()");
    // A second request with the same id replaces the first rather than adding another.
    thread.handleRequest(3, second, nullptr);
    EXPECT_EQ(thread.request(3)->invocation.toString(), u"Camera.stop()");
    EXPECT_EQ(thread.request(3)->requestId, 3u);
    // An id never handed in gives null.
    EXPECT_EQ(thread.request(4), nullptr);
}

}  // namespace
}  // namespace Zorv
