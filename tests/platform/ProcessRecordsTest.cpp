// The host's records of its processes (a record per started process, one per exit code) are read by the processes
// of the running host only: they are renamed into place and never flushed to disk, while a store that outlives its
// processes still is. A process that ends is seen ended by every waiter, with the code it ended with.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/host/Host.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/TableFile.h"
#include "platform/win/ProcessApi.h"
#include "tests/support/StandInHost.h"

namespace {

std::atomic<int> flushes{0};

}  // namespace

// Every flush of this test program passes here and is counted.
extern "C" int fsync(int fd) {
    flushes.fetch_add(1);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using vantu::proc::HostProcesses;
using vantu::proc::TableFile;

// 20 s of real time at the test hosts' time scale.
constexpr DWORD kLongWait = 2000000;

class ProcessRecordsTest : public ::testing::Test {
protected:
    HANDLE start(std::u16string line) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return nullptr;
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }
    vantu::test::StandInHost sih;
};

TEST_F(ProcessRecordsTest, AreWrittenWithoutAFlushWhileADurableTableStillIsFlushed) {
    const auto root = *vantu::host::Host::root();
    sih.putProgram(u"C:\\Client\\Pindle.exe");
    sih.steer("Pindle.exe", "hang", "1");

    flushes = 0;
    HANDLE process = start(u"\"C:\\Client\\Pindle.exe\" 0 7");
    ASSERT_NE(process, nullptr);
    const int pid = static_cast<int>(GetProcessId(process));
    const uint64_t startTime = HostProcesses::startTimeOf(pid);
    HostProcesses(root).recordExitCode(pid, startTime, 1603);
    EXPECT_EQ(flushes.load(), 0) << "the start and the exit code of a process were flushed";
    EXPECT_EQ(HostProcesses(root).exitCodeOf(pid, startTime), 1603u);

    // The counting itself: a table that must outlive its processes is flushed.
    ASSERT_TRUE(TableFile(root, "", "durable-table").write({{"kept"}}));
    EXPECT_GE(flushes.load(), 1);

    EXPECT_TRUE(TerminateProcess(process, 1603));
    EXPECT_EQ(WaitForSingleObject(process, kLongWait), WAIT_OBJECT_0);
    CloseHandle(process);
}

TEST_F(ProcessRecordsTest, AWaiterGetsTheExitCodeTheProgramRecorded) {
    // Codes above 255 reach the waiter only through the record: the process's own status keeps the low byte.
    sih.putProgram(u"C:\\Client\\Pindle.exe");
    sih.steer("Pindle.exe", "exit_code", "1603");
    struct Case {
        const char* name;
        bool terminated;  // else the program ends by itself (ExitProcess)
    } cases[] = {{"ended by itself", false}, {"terminated", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sih.steer("Pindle.exe", "hang", c.terminated ? "1" : "0");
        HANDLE process = start(u"\"C:\\Client\\Pindle.exe\" 0 7");
        ASSERT_NE(process, nullptr);
        if (c.terminated) {
            EXPECT_TRUE(TerminateProcess(process, 2870));
        }
        ASSERT_EQ(WaitForSingleObject(process, kLongWait), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        EXPECT_EQ(code, c.terminated ? 2870u : 1603u);
        CloseHandle(process);
    }
}

}  // namespace
