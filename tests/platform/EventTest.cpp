/*
 * Exercises the event calls of the Windows layer: manual- and auto-reset signalling, polls with a
 * zero timeout, an infinite wait released from another thread, use of a closed handle, the refusal
 * of named events, and timeouts counted in the host's scaled program time rather than in real
 * time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/host/Clock.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"

namespace {

using namespace std::chrono_literals;

TEST(EventTest, ManualResetStaysSignalledAutoResetLetsOneWaitThrough) {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Created auto-reset and already signalled, unlike the manual event, which starts unsignalled.
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);
    // A zero timeout only polls, so an unsignalled event answers WAIT_TIMEOUT at once.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // A second poll still succeeds because a wait does not consume a manual-reset signal.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // initially signalled
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_TRUE(SetEvent(automatic));  // no count: one wait goes through
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_TRUE(CloseHandle(automatic));

    // The handle was closed above, so its value no longer names an event.
    EXPECT_FALSE(SetEvent(manual));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Only unnamed events are made; a name is refused with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(EventTest, AWaitEndsWhenAnotherThreadSetsTheEvent) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto waiter = std::async(std::launch::async, [&] { return WaitForSingleObject(event, INFINITE); });
    // The event is unsignalled, so the waiter must still be blocked after 50 ms.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    SetEvent(event);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the wait took the signal
    CloseHandle(event);
}

TEST(EventTest, TimeOutsAreProgramTime) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // With program time scaled by 0.01, the 10000 ms timeout below passes in about 100 ms of real
    // time, which is what the two bounds after it check.
    vantu::host::ScopedTimeScale fast(0.01);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 5s);
    CloseHandle(event);
}

}  // namespace
