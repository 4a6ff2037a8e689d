// Top-level windows seen across the programs of one host: FindWindowW, the window's text and class, IsWindow and the
// host-wide foreground window.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ui/wm/WindowManager.h"
#include "platform/win/WinUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"

namespace {

class HostWindowsTest : public vantu::test::HostTest {
protected:
    static LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

    static void registerClass() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = u"ProbeWindow";
        RegisterClassW(&wc);
    }

    // A child process owning one hidden top-level window; it answers "ready", then follows the parent's commands.
    static int owner(vantu::test::ChildChannel& channel) {
        registerClass();
        HWND window =
            CreateWindowExW(0, u"ProbeWindow", u"oBRI", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        channel.send(window ? "ready" : "failed");
        for (;;) {
            auto command = channel.receive(20000);
            if (!command || *command == "end") return 0;
            if (*command == "rename") {
                SetWindowTextW(window, u"Renamed");
                channel.send("renamed");
            } else if (*command == "foreground?") {
                channel.send(GetForegroundWindow() == window ? "mine" : "not mine");
            } else if (*command == "churn") {
                // A second window that stays, listed after one whose title keeps changing its length.
                HWND steady = CreateWindowExW(0, u"ProbeWindow", u"Steady", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                              nullptr, nullptr);
                channel.send(steady ? "churning" : "failed");
                for (int i = 0; !channel.receive(0); ++i)
                    SetWindowTextW(window, i % 2 ? u"A title long enough to move the next row by a line" : u"S");
                DestroyWindow(steady);
                channel.send("calm");
            } else if (*command == "destroy") {
                DestroyWindow(window);
                channel.send("destroyed");
            }
        }
    }

    static std::u16string textOf(HWND hwnd) {
        WCHAR buffer[64] = {};
        GetWindowTextW(hwnd, buffer, 64);
        return buffer;
    }
};

TEST_F(HostWindowsTest, AnotherProgramsWindowIsFoundByTitleAndClassAndBroughtForward) {
    vantu::test::ChildProcess child(owner);
    ASSERT_EQ(child.receive(), std::optional<std::string>("ready"));

    HWND found = FindWindowW(nullptr, u"oBRI");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindWindowW(u"probewindow", u"oBRI"), found);  // class names compare without case
    EXPECT_EQ(FindWindowW(u"ProbeWindow", nullptr), found);
    EXPECT_EQ(FindWindowW(u"OtherClass", u"oBRI"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"obri"), found);  // titles compare without case too
    EXPECT_EQ(FindWindowW(nullptr, u"OBRI "), nullptr);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_EQ(textOf(found), u"oBRI");
    EXPECT_EQ(GetWindowTextLengthW(found), 4);
    WCHAR cls[32] = {};
    EXPECT_EQ(GetClassNameW(found, cls, 32), 11);
    EXPECT_EQ(std::u16string(cls), u"ProbeWindow");

    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_EQ(GetForegroundWindow(), found);
    child.send("foreground?");
    EXPECT_EQ(child.receive(), std::optional<std::string>("mine"));

    // A window of this process taking the foreground takes it from the other program.
    registerClass();
    HWND mine = CreateWindowExW(0, u"ProbeWindow", u"Mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(FindWindowW(u"ProbeWindow", nullptr), mine);  // this process's own windows come first
    EXPECT_TRUE(SetForegroundWindow(mine));
    EXPECT_EQ(GetForegroundWindow(), mine);
    child.send("foreground?");
    EXPECT_EQ(child.receive(), std::optional<std::string>("not mine"));

    child.send("rename");
    ASSERT_EQ(child.receive(), std::optional<std::string>("renamed"));
    EXPECT_EQ(FindWindowW(nullptr, u"oBRI"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"Renamed"), found);
    EXPECT_EQ(textOf(found), u"Renamed");

    // With this process's window gone the one activated before it is in front again.
    DestroyWindow(mine);
    EXPECT_EQ(GetForegroundWindow(), found);

    child.send("destroy");
    ASSERT_EQ(child.receive(), std::optional<std::string>("destroyed"));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"Renamed"), nullptr);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_FALSE(SetForegroundWindow(found));
    EXPECT_EQ(textOf(found), u"");
    child.send("end");
    EXPECT_EQ(child.wait(), std::optional<int>(0));
}

// Another program's table is rewritten in place as its windows change; a search never sees it half written.
TEST_F(HostWindowsTest, AWindowThatStaysIsFoundWhileItsProgramsOtherWindowsChange) {
    vantu::test::ChildProcess child(owner);
    ASSERT_EQ(child.receive(), std::optional<std::string>("ready"));
    child.send("churn");
    ASSERT_EQ(child.receive(30000), std::optional<std::string>("churning"));
    int missed = 0;
    for (int i = 0; i < 500; ++i)
        if (FindWindowW(u"ProbeWindow", u"Steady") == nullptr) ++missed;
    child.send("stop");
    EXPECT_EQ(child.receive(30000), std::optional<std::string>("calm"));
    EXPECT_EQ(missed, 0);
    child.send("end");
    EXPECT_EQ(child.wait(), std::optional<int>(0));
}

// Whoever can read a program's window table can lock it, and may hold the lock on; the program's windows still
// change, and a search still sees the change.
TEST_F(HostWindowsTest, ALockHeldOnAProgramsTableStopsNeitherItNorASearch) {
    vantu::test::ChildProcess child(owner);
    ASSERT_EQ(child.receive(), std::optional<std::string>("ready"));
    const std::string prefix = std::to_string(child.pid()) + "-";
    std::string table;
    for (auto& e : std::filesystem::directory_iterator(host.dir() + "/windows"))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && e.path().extension() == ".tab") table = e.path();
    ASSERT_FALSE(table.empty());
    const int held = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    child.send("rename");
    EXPECT_EQ(child.receive(5000), std::optional<std::string>("renamed"));
    EXPECT_NE(FindWindowW(nullptr, u"Renamed"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"oBRI"), nullptr);
    ::close(held);
    child.send("end");
    EXPECT_EQ(child.wait(), std::optional<int>(0));
}

TEST_F(HostWindowsTest, WindowsOfAProgramThatDiedAreGone) {
    vantu::test::ChildProcess child(owner);
    ASSERT_EQ(child.receive(), std::optional<std::string>("ready"));
    HWND found = FindWindowW(nullptr, u"oBRI");
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(SetForegroundWindow(found));
    std::string record = std::to_string(child.pid()) + "-";
    child.kill();  // no chance to withdraw its windows

    EXPECT_EQ(FindWindowW(nullptr, u"oBRI"), nullptr);
    EXPECT_FALSE(IsWindow(found));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // The dead program's record is cleared away by the search.
    for (auto& e : std::filesystem::directory_iterator(host.dir() + "/windows"))
        EXPECT_NE(e.path().filename().string().rfind(record, 0), 0u) << e.path();
}

}  // namespace
