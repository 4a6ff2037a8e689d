// Files Windows has no kind for, planted in a drive: a FIFO (or any other special file) is refused with a Windows
// error at once, never waited on; a hard link to a file outside the host is read but never written through.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DatabaseFiles.h"
#include "platform/host/Utf.h"
#include "platform/win/Crt.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ShellLinkApi.h"
#include "tests/support/TestHost.h"

namespace {

namespace fs = std::filesystem;

// Opens with the file call; true when it gave a handle.
bool openFile(const char16_t* path, DWORD access, DWORD disposition) {
    // The handle is closed at once, so only success matters. On failure nothing runs after
    // CreateFileW, so a caller can read its error straight after with GetLastError.
    HANDLE h = CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// COM is initialised around this one load, and each interface is released before CoUninitialize.
// The result is the HRESULT of the last step reached: creation, QueryInterface or Load.
bool loadShortcut(const char16_t* path) {
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<LPVOID*>(&link));
    if (SUCCEEDED(hr)) {
        IPersistFile* file = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            hr = file->Load(path, STGM_READ);
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return SUCCEEDED(hr);
}

using Call = std::function<bool()>;

class SpecialFilesTest : public vantu::test::HostTest {};

TEST_F(SpecialFilesTest, AFifoInADriveIsRefusedAtOnce) {
    const std::string c = host.dir() + "/drives/C";
    fs::create_directories(c + "/Setup/bin");
    fs::create_directories(c + "/Startup");
    // Each FIFO sits where a different caller looks: a bare path, a package, a database and a
    // shortcut. All four must be made, or the cases below would test ordinary missing files.
    for (const char* name : {"/pipe", "/Setup/bin/EpsaryPrograms.vpk", "/previous.db", "/Startup/client.lnk"})
        ASSERT_EQ(::mkfifo((c + name).c_str(), 0666), 0) << name;
    const std::pair<const char*, Call> calls[] = {
        {"open to read", [] { return openFile(u"C:\\pipe", GENERIC_READ, OPEN_EXISTING); }},
        {"open to write", [] { return openFile(u"C:\\pipe", GENERIC_WRITE, OPEN_EXISTING); }},
        {"open always", [] { return openFile(u"C:\\pipe", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS); }},
        {"package", [] { return openFile(u"C:\\Setup\\bin\\EpsaryPrograms.vpk", GENERIC_READ, OPEN_EXISTING); }},
        {"crt open",
         [] {
             int fd = _wopen(u"C:\\pipe", _O_RDONLY);
             if (fd >= 0) _close(fd);
             return fd >= 0;
         }},
        {"crt stream",
         [] {
             FILE* f = _wfopen(u"C:\\pipe", u"rb");
             if (f) std::fclose(f);
             return f != nullptr;
         }},
        {"copy", [] { return CopyFileW(u"C:\\pipe", u"C:\\copy.txt", FALSE) == TRUE; }},
        {"database",
         [] {
             std::string hostPath;
             return vantu::db::hostFilePath(u"C:\\previous.db", hostPath);
         }},
        {"shortcut", [] { return loadShortcut(u"C:\\Startup\\client.lnk"); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Each call runs on its own thread, so a call that blocks opening a FIFO until a peer
        // appears shows up as a 5-second timeout instead of hanging the whole test.
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Release the waiting opener before failing: a writer and a reader for every FIFO.
            for (const char* fifo : {"/pipe", "/Setup/bin/EpsaryPrograms.vpk", "/previous.db", "/Startup/client.lnk"})
                ::close(::open((c + fifo).c_str(), O_RDWR | O_NONBLOCK));
            ADD_FAILURE() << "the call waited on the FIFO";
            // Waits for the released thread so that it has finished before the next call starts.
            done.wait();
            continue;
        }
        // Reached only when the call returned in time; every call must report failure.
        EXPECT_FALSE(done.get());
    }
    // Refused with a Windows error.
    EXPECT_FALSE(openFile(u"C:\\pipe", GENERIC_READ, OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The copy must not have left a destination file behind.
    EXPECT_FALSE(host.exists(u"C:\\copy.txt"));
}

// A FIFO or a device is refused from a look at it, never opened: opening a device acts on it. No call brings an open
// to the file (an open of a FIFO without blocking would succeed, and then be refused).
TEST_F(SpecialFilesTest, SpecialFilesAreRefusedWithoutBeingOpened) {
    const std::string c = host.dir() + "/drives/C";
    ASSERT_EQ(::mkfifo((c + "/pipe").c_str(), 0666), 0);
    std::vector<std::pair<std::u16string, std::string>> files = {{u"C:\\pipe", c + "/pipe"}};
    // A device node, where this machine lets one be made (the null device).
    if (::mknod((c + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        files.emplace_back(u"C:\\null", c + "/null");
    // The watch is non-blocking, so a read with no queued IN_OPEN event returns -1 instead of
    // waiting, and any open of a watched file queues an event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const auto& [windows, file] : files) ASSERT_GE(::inotify_add_watch(watch, file.c_str(), IN_OPEN), 0);
    using Opener = std::function<bool(const char16_t*)>;
    const std::pair<const char*, Opener> calls[] = {
        {"open to read", [](const char16_t* p) { return openFile(p, GENERIC_READ, OPEN_EXISTING); }},
        {"open to write", [](const char16_t* p) { return openFile(p, GENERIC_WRITE, OPEN_EXISTING); }},
        {"open always", [](const char16_t* p) { return openFile(p, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS); }},
        {"crt open",
         [](const char16_t* p) {
             int fd = _wopen(p, _O_RDONLY);
             if (fd >= 0) _close(fd);
             return fd >= 0;
         }},
        {"crt stream",
         [](const char16_t* p) {
             FILE* f = _wfopen(p, u"rb");
             if (f) std::fclose(f);
             return f != nullptr;
         }},
        {"copy", [](const char16_t* p) { return CopyFileW(p, u"C:\\copy.txt", FALSE) == TRUE; }},
    };
    for (const auto& [windows, file] : files) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(vantu::host::toUtf8(windows) + " " + name);
            EXPECT_FALSE(call(windows.c_str()));
            char events[4096];
            // The read drains the queue after each call, so an event is charged to the call that
            // caused it; a result of 0 or -1 means nothing was opened.
            EXPECT_LT(::read(watch, events, sizeof events), 1) << "the call opened the file";
        }
    }
    ::close(watch);
    EXPECT_FALSE(host.exists(u"C:\\copy.txt"));
}

TEST_F(SpecialFilesTest, AHardLinkToAFileOutsideIsReadButNeverWritten) {
    // The outside directory is a sibling of the host directory, so the link's target lies outside
    // the host's drives.
    const std::string outside = host.dir() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "outside";
    ::chmod((outside + "/secret.txt").c_str(), 0644);
    fs::create_hard_link(outside + "/secret.txt", host.dir() + "/drives/C/hard.txt");
    host.writeFile(u"C:\\local.txt", "local");
    const std::pair<const char*, Call> calls[] = {
        {"open to write", [] { return openFile(u"C:\\hard.txt", GENERIC_WRITE, OPEN_EXISTING); }},
        {"create always", [] { return openFile(u"C:\\hard.txt", GENERIC_WRITE, CREATE_ALWAYS); }},
        {"truncate", [] { return openFile(u"C:\\hard.txt", GENERIC_WRITE, TRUNCATE_EXISTING); }},
        {"open always", [] { return openFile(u"C:\\hard.txt", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS); }},
        {"crt open",
         [] {
             int fd = _wopen(u"C:\\hard.txt", _O_WRONLY | _O_TRUNC);
             if (fd >= 0) _close(fd);
             return fd >= 0;
         }},
        {"crt stream append",
         [] {
             // Append mode writes without truncating; the text is written only if the open
             // succeeded.
             FILE* f = _wfopen(u"C:\\hard.txt", u"ab");
             if (f) {
                 std::fputs("appended", f);
                 std::fclose(f);
             }
             return f != nullptr;
         }},
        {"copy onto", [] { return CopyFileW(u"C:\\local.txt", u"C:\\hard.txt", FALSE) == TRUE; }},
        {"read only", [] { return SetFileAttributesW(u"C:\\hard.txt", FILE_ATTRIBUTE_READONLY) == TRUE; }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call());
    }
    // Checked alone after the loop so that the error code comes from this open.
    EXPECT_FALSE(openFile(u"C:\\hard.txt", GENERIC_WRITE, OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    struct stat st {};
    ASSERT_EQ(::stat((outside + "/secret.txt").c_str(), &st), 0);
    // The outside file must keep both its permission bits and its content, showing that no call
    // wrote or changed it through the link.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    std::ostringstream content;
    content << std::ifstream(outside + "/secret.txt").rdbuf();
    EXPECT_EQ(content.str(), "outside");
    // Reading harms nothing; removing the name removes only the host's link.
    EXPECT_TRUE(openFile(u"C:\\hard.txt", GENERIC_READ, OPEN_EXISTING));
    // Deleting unlinks only the host's name; the outside name keeps the inode alive.
    EXPECT_TRUE(DeleteFileW(u"C:\\hard.txt"));
    EXPECT_TRUE(fs::exists(outside + "/secret.txt"));
    // The outside directory lies beside the host directory, not inside it, so it is removed here.
    fs::remove_all(outside);
}

}  // namespace
