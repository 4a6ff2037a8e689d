/*
 * Tests the host's Win32-style mutex calls: named creation and ERROR_ALREADY_EXISTS,
 * case-sensitive names, recursive per-thread ownership, exclusion across processes until the
 * holder dies, lookup through OpenMutexW, long names kept apart through lock files in the host's
 * mutex folder, and waits whose timeouts follow the clock scale. In cross-process cases the holder
 * runs in a ChildProcess, and the parent acts only after the child reports through its channel
 * that it holds the mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/host/Clock.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"

namespace {

class MutexTest : public vantu::test::HostTest {};

TEST_F(MutexTest, SecondCreatorInTheSameProcessGetsAlreadyExists) {
    // The error code is preset to ERROR_ALREADY_EXISTS so the next check proves that a successful
    // creation resets it to ERROR_SUCCESS.
    SetLastError(ERROR_ALREADY_EXISTS);
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Global\\VantuSetup");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, TRUE, u"Global\\VantuSetup");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexW(nullptr, TRUE, u"Global\\vantusetup");  // names keep their case
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(other));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    // Closing the same handle twice fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // With every handle closed the name is free again, so creating it reports a new mutex.
    HANDLE again = CreateMutexW(nullptr, TRUE, u"Global\\VantuSetup");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST_F(MutexTest, OwnershipIsRecursivePerThreadAndExcludesOtherThreads) {
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(m, nullptr);
    // The owning thread can wait again, even with a zero timeout, and then must release twice; a
    // third release fails with ERROR_NOT_OWNER.
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> seen{99};
    // Meanwhile another thread polling with a zero timeout gets WAIT_TIMEOUT; seen starts at 99 so
    // a missing write would show.
    std::thread([&] { seen = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(seen, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    // After both releases, another thread acquires the mutex within its 1000 ms wait.
    std::thread([&] {
        seen = WaitForSingleObject(m, 1000);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(seen, WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST_F(MutexTest, HolderInAnotherProcessExcludesUntilItDies) {
    vantu::test::ChildProcess child([](vantu::test::ChildChannel& channel) {
        HANDLE m = CreateMutexW(nullptr, TRUE, u"__OKAL_UNINSTALLER__");
        // The child reports held only if it created the mutex rather than opening an existing one.
        channel.send(m != nullptr && GetLastError() == ERROR_SUCCESS ? "held" : "failed");
        channel.receive(20000);  // killed while holding
        return 0;
    });
    ASSERT_EQ(child.receive(), "held");

    // Creating with initial ownership while the child holds the mutex opens the same one without
    // owning it, so a zero-time wait times out.
    HANDLE m = CreateMutexW(nullptr, TRUE, u"__OKAL_UNINSTALLER__");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);

    // Killing the holder frees the mutex for the parent within its 5000 ms wait.
    child.kill();
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    // After the parent closes its handle nothing refers to the name, so it is created new.
    HANDLE fresh = CreateMutexW(nullptr, TRUE, u"__OKAL_UNINSTALLER__");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(fresh);
}

TEST_F(MutexTest, OpenMutexFindsOnlyExistingNames) {
    // A name never created fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Missing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Present");
    HANDLE o = OpenMutexW(SYNCHRONIZE, FALSE, u"Present");
    EXPECT_NE(o, nullptr);
    CloseHandle(o);
    CloseHandle(m);
}

TEST_F(MutexTest, LongNamesUpToMaxPathWorkAndStayDistinct) {
    // 259 characters that encode to far more than a file name holds.
    std::u16string common(200, u'\u00e9');
    std::u16string a = u"Global\\" + common + std::u16string(52, u'a');
    std::u16string b = u"Global\\" + common + std::u16string(52, u'b');
    ASSERT_EQ(a.size(), MAX_PATH - 1u);
    HANDLE first = CreateMutexW(nullptr, FALSE, a.c_str());
    ASSERT_NE(first, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE other = CreateMutexW(nullptr, FALSE, b.c_str());
    ASSERT_NE(other, nullptr);
    // Creating b must report a new mutex, not the one made for a.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "two names shared one mutex";
    HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, a.c_str());
    EXPECT_NE(again, nullptr);
    // Other processes find them through the lock files: one pair per name, each name within a file name's limit.
    int exist = 0;
    for (const auto& e : std::filesystem::directory_iterator(host.dir() + "/mutex")) {
        EXPECT_LE(e.path().filename().string().size(), 255u);
        exist += e.path().extension() == ".exist";
    }
    // There are two .exist files, one per distinct name; opening a again adds none.
    EXPECT_EQ(exist, 2);
    for (HANDLE h : {first, other, again}) CloseHandle(h);
    // One character more makes 260, reaching MAX_PATH, which is refused with
    // ERROR_FILENAME_EXCED_RANGE.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, (a + u"x").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(MutexTest, WaitTimeOutFollowsTheClockScale) {
    vantu::test::ChildProcess child([](vantu::test::ChildChannel& channel) {
        HANDLE h = CreateMutexW(nullptr, FALSE, u"Scaled");
        WaitForSingleObject(h, INFINITE);
        channel.send("held");
        channel.receive(20000);
        return 0;
    });
    ASSERT_EQ(child.receive(), "held");
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Scaled");
    // With the clock scaled by 0.01, the 5000 ms wait should take about 50 ms of real time, so
    // finishing in under two seconds shows the timeout was scaled.
    vantu::host::ScopedTimeScale fast(0.01);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    CloseHandle(m);
}

}  // namespace
