// Debug trace, clock, Windows version record and module name of the host.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/builder/HostBuilder.h"
#include "platform/host/Clock.h"
#include "platform/host/Host.h"
#include "platform/win/Windows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestHost.h"

namespace {

// Tests on this fixture use its `host` member to read the host's trace and to change its settings.
class HostServicesTest : public vantu::test::HostTest {};

// The expected trace shows that a message without a line end gets one, that narrow and wide calls
// land alike with non-ASCII text intact, that a null message adds nothing, and that a child
// process writes into the same trace.
TEST_F(HostServicesTest, DebugOutputReachesTheTraceLogOfTheHost) {
    OutputDebugStringW(u"[BEGIN] InstallWorker::installStart()\n");
    OutputDebugStringW(u"no line end");
    OutputDebugStringW(u"Ünïcode ✓\n");
    OutputDebugStringA("narrow\n");
    OutputDebugStringW(nullptr);
    vantu::test::ChildProcess child([](vantu::test::ChildChannel&) {
        OutputDebugStringW(u"[MSI] error code = 1603\n");
        return 0;
    });
    // The child must exit with 0 and has ended before the trace is read, so its line is already
    // there, after the four lines written by this process.
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(host.trace(),
              "[BEGIN] InstallWorker::installStart()\nno line end\nÜnïcode ✓\nnarrow\n[MSI] error code = 1603\n");
}

// With VANTU_DEBUG set, a message is echoed to standard error exactly as written; once the
// variable is removed, the same call writes nothing there.
TEST_F(HostServicesTest, DebugOutputGoesToStandardErrorWhenAsked) {
    ::setenv("VANTU_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"visible\n");
    std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("VANTU_DEBUG");
    EXPECT_EQ(err, "visible\n");
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"quiet\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// At scale 0.01 the five waits of 500 ms ask for 2500 ms of program time, about 25 ms of real
// time, which the first bound checks loosely; GetTickCount still advances by the full 2500 ms.
TEST_F(HostServicesTest, ClockScaleShortensWaitsButNotProgramTime) {
    vantu::host::ScopedTimeScale fast(0.01);
    DWORD before = GetTickCount();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) Sleep(500);
    auto real = std::chrono::steady_clock::now() - start;
    DWORD ticks = GetTickCount() - before;
    EXPECT_LT(real, std::chrono::milliseconds(1500));
    EXPECT_GE(ticks, 2500u);
    EXPECT_LT(ticks, 2500u + 150000u);
}

// Precedence traced: the default is 1.0, the clock/time_scale setting gives 0.5, VANTU_TIME_SCALE
// overrides it with 0.25, and a value that doesn't parse falls back to the setting's 0.5 rather
// than to 1.0.
TEST_F(HostServicesTest, ClockScaleComesFromEnvironmentThenSettings) {
    EXPECT_EQ(vantu::host::Clock::scale(), 1.0);
    host.setSetting("clock", "time_scale", "0.5");
    EXPECT_EQ(vantu::host::Clock::scale(), 0.5);
    ::setenv("VANTU_TIME_SCALE", "0.25", 1);
    EXPECT_EQ(vantu::host::Clock::scale(), 0.25);
    ::setenv("VANTU_TIME_SCALE", "nonsense", 1);
    EXPECT_EQ(vantu::host::Clock::scale(), 0.5);
    ::unsetenv("VANTU_TIME_SCALE");
    // With the setting's 0.5 in force, 1000 ms of program time become 500 ms of real waiting.
    EXPECT_EQ(vantu::host::Clock::realDuration(1000), std::chrono::milliseconds(500));
}

// A setting of 5000 and an environment value of 1e-8 are both rejected and leave 1.0, while 1000
// is accepted, so the accepted range reaches at least 1000.
TEST_F(HostServicesTest, ClockScaleOutsideItsRangeIsIgnoredAndLongWaitsSaturate) {
    host.setSetting("clock", "time_scale", "5000");
    EXPECT_EQ(vantu::host::Clock::scale(), 1.0);
    ::setenv("VANTU_TIME_SCALE", "0.00000001", 1);
    EXPECT_EQ(vantu::host::Clock::scale(), 1.0);
    ::setenv("VANTU_TIME_SCALE", "1000", 1);
    EXPECT_EQ(vantu::host::Clock::scale(), 1000.0);
    // The longest wait at the largest scale is still a long wait, never a negative one that ends at once.
    EXPECT_GT(vantu::host::Clock::realDuration(0xFFFFFFFE), std::chrono::hours(24 * 365));
    // 0xFFFFFFFE ms times 1000 is about 4.3e12 ms, roughly 136 years, so the real duration exceeds
    // a year and the deadline lies well past a day from now.
    EXPECT_GT(vantu::host::Clock::deadline(0xFFFFFFFE), std::chrono::steady_clock::now() + std::chrono::hours(24));
    ::unsetenv("VANTU_TIME_SCALE");
    // At 1e9 the product is about 4.3e18 ms, far beyond what a nanosecond count can hold, yet the
    // result must still exceed a year.
    vantu::host::ScopedTimeScale huge(1e9);
    EXPECT_GT(vantu::host::Clock::realDuration(0xFFFFFFFE), std::chrono::hours(24 * 365));
}

// VANTU_HOST points at an empty folder without a host's layout: the registry, mutex and file calls
// fail, and the final check proves that none of these calls, the debug line included, made
// anything in the folder.
TEST(HostRootTest, AFolderThatIsNoHostGetsNothingCreated) {
    vantu::test::TemporaryFolder folder("vantu-nohost");
    const std::string& dir = folder.path();
    ::setenv("VANTU_HOST", dir.c_str(), 1);
    HKEY key = nullptr;
    EXPECT_NE(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    OutputDebugStringW(u"lost\n");
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Name"), nullptr);
    EXPECT_EQ(GetFileAttributesW(u"C:\\"), INVALID_FILE_ATTRIBUTES);
    ::unsetenv("VANTU_HOST");
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// The host folder is kept open between calls; removing it, or putting another folder in its place, is seen by
// the very next call.
TEST(HostRootTest, AHostRemovedOrReplacedIsSeenByTheNextCall) {
    namespace fs = std::filesystem;
    vantu::test::TemporaryFolder folder("vantu-hostroot");
    const std::string dir = folder.path() + "/host";
    // Builds a fresh host at dir and drops a marker file on its C drive, so GetFileAttributesW on
    // that marker tells which host a call actually reached.
    auto makeHost = [&](const std::string& marker) {
        vantu::host::HostBuilder::create(dir, {});
        std::ofstream(dir + "/drives/C/" + marker) << marker;
    };
    makeHost("first");
    ::setenv("VANTU_HOST", dir.c_str(), 1);
    EXPECT_NE(GetFileAttributesW(u"C:\\first"), INVALID_FILE_ATTRIBUTES);

    // Removed: no host, and nothing is made in its place.
    fs::remove_all(dir);
    EXPECT_FALSE(vantu::host::Host::root());
    EXPECT_FALSE(CreateDirectoryW(u"C:\\made", nullptr));
    // The refused CreateDirectoryW must not have recreated the host folder on its way to C:\made.
    EXPECT_FALSE(fs::exists(dir));

    // Made anew at the same path: the new folder is the host.
    makeHost("second");
    // The first marker vanishing shows that calls now reach the rebuilt folder, not the removed
    // one that held it.
    EXPECT_EQ(GetFileAttributesW(u"C:\\first"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(u"C:\\second"), INVALID_FILE_ATTRIBUTES);

    // Renamed away and replaced by a folder without the host's marks: no host.
    fs::rename(dir, folder.path() + "/moved");
    // The replacement has a drives/C folder, so a host is told apart by more than that layout.
    fs::create_directories(dir + "/drives/C");
    EXPECT_FALSE(vantu::host::Host::root());
    EXPECT_EQ(GetFileAttributesW(u"C:\\"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CreateDirectoryW(u"C:\\made", nullptr));
    // The refused folder must appear neither in the replacement nor in the renamed old host.
    EXPECT_FALSE(fs::exists(dir + "/drives/C/made"));
    EXPECT_FALSE(fs::exists(folder.path() + "/moved/drives/C/made"));
    ::unsetenv("VANTU_HOST");
}

// The same for what lies on the way to the host folder: a folder above it renamed away and another host made at the
// same path, or a link on the way pointed at another host, is seen by the very next call.
TEST(HostRootTest, AFolderAboveTheHostOrALinkOnTheWayChangedIsSeenByTheNextCall) {
    namespace fs = std::filesystem;
    vantu::test::TemporaryFolder folder("vantu-hostabove");
    const std::string above = folder.path() + "/above", moved = folder.path() + "/moved";
    auto makeHost = [](const std::string& dir, const std::string& marker) {
        vantu::host::HostBuilder::create(dir, {});
        std::ofstream(dir + "/drives/C/" + marker) << marker;
    };
    auto sees = [](const char16_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; };
    makeHost(above + "/host", "first");
    ::setenv("VANTU_HOST", (above + "/host").c_str(), 1);
    // Repeating the call checks that later calls reach this host too, not only the first one.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sees(u"C:\\first"));

    // Renaming the parent carries the first host to moved and frees the old path for a second host
    // built at the same place.
    fs::rename(above, moved);
    makeHost(above + "/host", "second");
    EXPECT_FALSE(sees(u"C:\\first"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sees(u"C:\\second"));

    // Through a link: pointed elsewhere, the host it leads to now.
    const std::string link = folder.path() + "/link";
    fs::create_directory_symlink(above, link);
    ::setenv("VANTU_HOST", (link + "/host").c_str(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sees(u"C:\\second"));
    fs::remove(link);
    // Pointing the link at moved makes the same VANTU_HOST string lead to the first host, whose
    // marker must show on the very next call.
    fs::create_directory_symlink(moved, link);
    EXPECT_FALSE(sees(u"C:\\second"));
    EXPECT_TRUE(sees(u"C:\\first"));
    ::unsetenv("VANTU_HOST");
}

TEST_F(HostServicesTest, VersionRecordOfTheHost) {
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(&ex));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(ex.dwBuildNumber, 7601u);
    EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(ex.wServicePackMajor, 1);
    EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 1");

    // The shorter OSVERSIONINFOW is accepted as well when its size field holds its own size.
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof plain;
    EXPECT_TRUE(GetVersionExW(&plain));
    // A size of 100 matches neither record, so the call fails and sets ERROR_INSUFFICIENT_BUFFER.
    plain.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&plain));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Each case builds its own host from HostOptions, so the version string and the server flag decide
// the reported major, minor and product type; "6.2" with server set yields VER_NT_SERVER.
TEST(HostVersionTest, OtherWindowsVersionsAndServerHosts) {
    struct Case {
        const char* windows;
        bool server;
        DWORD major, minor;
        BYTE product;
    } cases[] = {{"5.1", false, 5, 1, VER_NT_WORKSTATION},
                 {"6.2", false, 6, 2, VER_NT_WORKSTATION},
                 {"6.2", true, 6, 2, VER_NT_SERVER}};
    for (const auto& c : cases) {
        vantu::host::HostOptions options;
        options.windows = c.windows;
        options.server = c.server;
        // The host lives for one iteration only, so each case reads the record of its own host.
        vantu::test::TestHost host(options);
        OSVERSIONINFOEXW ex{};
        ex.dwOSVersionInfoSize = sizeof ex;
        ASSERT_TRUE(GetVersionExW(&ex));
        EXPECT_EQ(ex.dwMajorVersion, c.major);
        EXPECT_EQ(ex.dwMinorVersion, c.minor);
        EXPECT_EQ(ex.wProductType, c.product);
    }
}

TEST_F(HostServicesTest, WindowsFoldersAndModuleName) {
    WCHAR buffer[MAX_PATH];
    // The return is the length without the terminator: C:\Windows has 10 characters.
    EXPECT_EQ(GetWindowsDirectoryW(buffer, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Windows");
    EXPECT_EQ(GetSystemDirectoryW(buffer, 5), 20u);  // too small: the size needed
    // The needed size of 20 counts the terminator; with room enough the return is 19, the length
    // of C:\Windows\System32 without it.
    EXPECT_EQ(GetSystemDirectoryW(buffer, MAX_PATH), 19u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\System32");

    // The test program lives outside the host: it is named on the main drive.
    ASSERT_GT(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 3u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\platformTest");

    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
    // C:\Setup\Install.exe has 20 characters, the count returned when the buffer holds the name
    // and its terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 20u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Setup\\Install.exe");
    WCHAR small[8];
    // With 8 characters of room the name is cut to 7 plus a terminator, the return equals the
    // buffer size, and the last error is ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), u"C:\\Setu");
    vantu::win::overrideModuleFileName(u"");
}

}  // namespace
