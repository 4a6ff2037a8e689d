// Install's start-up: a second instance shows the fixed English alert and ends; the first runs its start-up and
// teardown (hidden host dialog, skin, priority, elevation policy restored on every way out).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/base/WinError.h"
#include "platform/host/HostSettings.h"
#include "platform/proc/ProcessJournal.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "platform/win/WinUser.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

using vantu::test::Program;
using vantu::test::TestHost;

namespace {

const std::vector<std::string> kSecondInstanceAlert = {
    "open \"oBRI\" at 192,309 640x149 closebox topmost foreground",
    "  100 text \"Another program is being installed.\" at 52,19 300x14",
    "  101 text \"Please wait until the installation is completed, and then try installing this software again.\" at "
    "52,52 578x13",
    "  102 icon \"\" at 10,10 32x32 image=error",
    "  103 button \"OK\" at 540,85 80x24 default focus",
};

// The language, then Cancel on the welcome page: the run ends without changing anything.
const std::string kCancelAtWelcome = "dialog Setup Language Selector\nenter\ndialog oBRI\nclick 2\n";

class InstallStartScenario : public ::testing::Test {
protected:
    InstallStartScenario() : host(options()) {}

    static vantu::host::HostOptions options() {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        return o;
    }

    std::string install() const { return host.hostPath(u"C:\\Setup\\Install.exe"); }

    std::string script(const std::string& name, const std::string& text) const {
        std::string path = host.dir() + "/" + name;
        vantu::test::writeTextFile(path, text);
        return "script:" + path;
    }

    static std::vector<std::string> openBlock(const std::vector<std::string>& lines) {
        std::vector<std::string> block;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("open ", 0) != 0) continue;
            block.push_back(lines[i]);
            for (size_t k = i + 1; k < lines.size() && lines[k].rfind("  ", 0) == 0; ++k) block.push_back(lines[k]);
            break;
        }
        return block;
    }

    TestHost host;
};

TEST_F(InstallStartScenario, SecondInstanceShowsTheFixedEnglishAlertAndEnds) {
    // A running installer holds "Global\VantuSetup" and has its hidden host dialog titled with the product name.
    // Keeping a real first Install open in its dialogs would tie this test to the whole install flow, so a child
    // process of the test stands in for it: it holds the mutex and owns such a window.
    vantu::test::ChildProcess running([](vantu::test::ChildChannel& channel) {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\VantuSetup");
        bool first = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
        HWND window =
            CreateWindowExW(0, u"#32770", u"oBRI", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        channel.send(first && window ? "holding" : "failed");
        channel.receive(60000);
        channel.send(GetForegroundWindow() == window ? "brought forward" : "left behind");
        channel.receive(60000);
        return 0;
    });
    ASSERT_EQ(running.receive(10000), std::optional<std::string>("holding"));

    auto second =
        vantu::test::runProgram(install(), {{"VANTU_UI", script("second.txt", "dialog oBRI\nclick 103\n")}}, 20000);
    EXPECT_FALSE(second.timedOut);
    EXPECT_EQ(second.status, 0) << second.output;
    // The second start brought the running installer's window forward; its own alert, which took the foreground
    // after that, is gone with it.
    running.send("foreground?");
    EXPECT_EQ(running.receive(10000), std::optional<std::string>("brought forward"));
    running.send("done");
    EXPECT_EQ(running.wait(10000), std::optional<int>(0));

    auto lines = vantu::test::transcriptOf(host.dir(), "Install");
    EXPECT_EQ(openBlock(lines), kSecondInstanceAlert) << vantu::test::readTextFile(host.dir() + "/transcript.txt");
    // The second instance touches nothing else: no host dialog, no policy change, no priority change.
    std::vector<std::string> all = {"start"};
    all.insert(all.end(), kSecondInstanceAlert.begin(), kSecondInstanceAlert.end());
    all.insert(all.end(), {"action click 103", "close \"oBRI\" result 0", "end"});
    EXPECT_EQ(lines, all);
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{-1}, int64_t{-1}));
    EXPECT_EQ(vantu::test::readTextFile(host.dir() + "/log/journal.log").find("above normal"), std::string::npos);

    // With the mutex free again, Install runs as the first instance.
    auto first = vantu::test::runProgram(install(), {{"VANTU_UI", script("first.txt", kCancelAtWelcome)}}, 20000);
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(host.trace().find("Skin RunnerDUVA1.ini loaded"), std::string::npos);
}

TEST_F(InstallStartScenario, StartUpAndTeardownOfTheFirstInstance) {
    auto r = vantu::test::runProgram(install(), {{"VANTU_UI", script("s.txt", kCancelAtWelcome)}}, 20000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.output;
    auto lines = vantu::test::transcriptOf(host.dir(), "Install");
    // The host dialog is never shown: minimised, then hidden; the only dialogs are the run's own.
    std::vector<std::string> windows, opened;
    for (const std::string& line : lines) {
        if (line.rfind("window ", 0) == 0) windows.push_back(line);
        if (line.rfind("open ", 0) == 0) opened.push_back(line.substr(0, line.find(" at ")));
    }
    EXPECT_EQ(windows, (std::vector<std::string>{"window \"oBRI\" minimized", "window \"oBRI\" hidden"}));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"open \"Setup Language Selector\" dialog 143", "open \"oBRI\" dialog 137"}));
    EXPECT_EQ(lines.front(), "start");
    EXPECT_EQ(lines.back(), "end");
    std::string trace = host.trace();
    size_t loaded = trace.find("Skin RunnerDUVA1.ini loaded");
    size_t removed = trace.find("Skin removed");
    EXPECT_NE(loaded, std::string::npos) << trace;
    EXPECT_NE(removed, std::string::npos) << trace;
    EXPECT_LT(loaded, removed);
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    std::string journal = vantu::test::readTextFile(host.dir() + "/log/journal.log");
    EXPECT_NE(journal.find("above normal"), std::string::npos) << journal;
}

TEST_F(InstallStartScenario, EndedAtEachPointOfItsStartUpItLeavesThePolicyOff) {
    // Install is killed at the first write to each hive's policy value: before any write, and between the two.
    for (const char* point : {"HKCU\\Software\\Policies\\Microsoft\\Windows\\Installer",
                              "HKLM\\Software\\Policies\\Microsoft\\Windows\\Installer"}) {
        SCOPED_TRACE(point);
        ASSERT_TRUE(vantu::host::HostSettings::update(
            [&](vantu::host::HostSettings& s) { s.set("faults", "registry_end_on_write", point); }));
        auto r = vantu::test::runProgram(install(), {{"VANTU_UI", script("s.txt", "")}}, 20000);
        EXPECT_EQ(r.status, 128 + SIGKILL) << r.output;
        vantu::test::waitUntil([] { return vantu::test::elevationPolicy() == std::make_pair(int64_t{0}, int64_t{0}); },
                               std::chrono::seconds(10), std::chrono::milliseconds(20));
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    }
}

// Install and its watcher both end (an out-of-memory kill, a power loss): the next start restores the policy from
// the state saved beside it, and the run after that keeps it so.
TEST_F(InstallStartScenario, AfterInstallAndItsWatcherBothEndTheNextStartRestoresThePolicy) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Policies\\Microsoft\\Windows\\Installer", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    const DWORD on = 1;
    RegSetValueExW(key, u"AlwaysInstallElevated", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    ASSERT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{1}, int64_t{-1}));

    Program running(install(), {}, {{"VANTU_UI", script("wait.txt", "dialog Setup Language Selector\npause 60000\n")}});
    vantu::test::waitUntil([] { return vantu::test::elevationPolicy() == std::make_pair(int64_t{1}, int64_t{1}); },
                           std::chrono::seconds(20), std::chrono::milliseconds(20));
    ASSERT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{1}, int64_t{1}));
    // The watcher is the child of Install started with the guard flag: it goes first, so nothing is restored.
    auto stateOf = [](const std::string& pid, int* parent) {
        const std::string stat = vantu::test::readTextFile("/proc/" + pid + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) return std::string();
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        int parentPid = 0;
        fields >> state >> parentPid;
        if (parent) *parent = parentPid;
        return state;
    };
    std::string watcher;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        int parent = 0;
        if (pid.find_first_not_of("0123456789") != std::string::npos || stateOf(pid, &parent).empty()) continue;
        if (parent == running.pid() &&
            vantu::test::readTextFile("/proc/" + pid + "/cmdline").find("--vantu-exit-guard") != std::string::npos)
            watcher = pid;
    }
    ASSERT_FALSE(watcher.empty());
    ASSERT_EQ(::kill(std::stoi(watcher), SIGKILL), 0);
    running.kill(SIGKILL);
    EXPECT_EQ(running.wait(10000).status, 128 + SIGKILL);
    EXPECT_TRUE(vantu::test::waitUntil(
        [&] {
            const std::string state = stateOf(watcher, nullptr);
            return state.empty() || state == "Z";
        },
        std::chrono::seconds(10)));
    ASSERT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{1}, int64_t{1}));

    for (int run = 0; run < 2; ++run) {
        auto r = vantu::test::runProgram(install(), {{"VANTU_UI", script("s.txt", kCancelAtWelcome)}}, 20000);
        EXPECT_EQ(r.status, 0) << r.output;
        // As it was first: on for the user, and 0 for the machine, where it was absent.
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{1}, int64_t{0})) << run;
    }
    EXPECT_NE(host.trace().find("restored the elevation policy a previous run left switched on"), std::string::npos);
}

TEST_F(InstallStartScenario, WithoutTerminalOrScriptTheProgramSaysSoAndEnds) {
    auto r = vantu::test::runProgram(install(), {{"VANTU_UI", ""}}, 20000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("needs a terminal or an answer script"), std::string::npos) << r.output;
}

TEST_F(InstallStartScenario, WithoutAHostEitherProgramSaysSoAndEndsWithStatusTwo) {
    const std::string uninstall = host.hostPath(u"C:\\Setup\\bin\\Uninstall.exe");
    const std::string noHost = host.dir() + "-nohost";
    std::filesystem::create_directories(noHost);
    const std::string answers = script("cancel.txt", kCancelAtWelcome);
    for (const std::string& program : {install(), uninstall}) {
        for (const std::string& named : {std::string(), noHost}) {
            SCOPED_TRACE(program + " with VANTU_HOST=" + named);
            auto r = vantu::test::runProgram(program, {{"VANTU_HOST", named}, {"VANTU_UI", answers}}, 20000);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.output.find("VANTU_HOST is not set or names no simulated Windows host"), std::string::npos)
                << r.output;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(noHost));
    std::filesystem::remove_all(noHost);
}

}  // namespace
