// Install walked on the terminal front end at 80 x 24 with keys only: every page shows its texts and buttons,
// Enter on each page installs the product; Remove runs the uninstaller's dialogs on the same terminal.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "platform/win/HandleApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TmuxSession.h"
#include "tests/support/WaitUntil.h"

namespace {

class TtyInstallScenario : public ::testing::Test {
protected:
    TtyInstallScenario() : host(options()), tmux("vantu-install") {}
    ~TtyInstallScenario() override {
        tmux.end();
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
    }

    static vantu::host::HostOptions options() {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        o.demo = true;
        return o;
    }

    // ui: how VANTU_UI is set ("-u VANTU_UI -u DISPLAY": as a user on a terminal leaves it, the default).
    bool start(const std::string& ui = "VANTU_UI=tty") {
        std::string install = host.hostPath(u"C:\\Setup\\Install.exe");
        return tmux.start(80, 24,
                          "env " + ui + " TERM=xterm VANTU_HOST=" + host.dir() + " VANTU_TIME_SCALE=0.01 " + install +
                              " 2>" + host.dir() + "/err; echo \\$? >" + host.dir() + "/status; sleep 60");
    }
    std::string waitFor(std::initializer_list<const char*> texts) {
        return tmux.waitFor(texts, std::chrono::seconds(30));
    }
    void enter() { tmux.sendKey("Enter"); }
    std::string status() {
        std::string s;
        vantu::test::waitUntil(
            [&] {
                s = vantu::test::readTextFile(host.dir() + "/status");
                return !s.empty();
            },
            std::chrono::seconds(30), std::chrono::milliseconds(50));
        return s;
    }

    // The product, installed with an answer script.
    void installWithScript() {
        const std::string answers = host.dir() + "/answers.txt";
        vantu::test::writeTextFile(answers,
                                   "dialog Setup Language Selector\nenter\n"
                                   "dialog oBRI\nclick 1\ndialog oBRI\nclick 1\ndialog oBRI\nclick 1\n"
                                   "dialog oBRI\nexpect 1008 Installing oBRI\n"
                                   "dialog oBRI\nexpect 1008 Installation Complete\nclick 1\n");
        auto installed =
            vantu::test::runProgram(host.hostPath(u"C:\\Setup\\Install.exe"),
                                    {{"VANTU_UI", "script:" + answers}, {"VANTU_TIME_SCALE", "0.01"}}, 60000);
        ASSERT_EQ(installed.status, 0) << installed.output;
        ASSERT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    }

    // Install on the terminal, Enter on each page up to the install itself.
    void startAndEnterUpToTheInstall() {
        ASSERT_TRUE(start());
        for (const char* page : {"Setup Language Selector", "Welcome to the oBRI Setup Wizard",
                                 "Select Installation Folder", "Confirm Installation"}) {
            std::string s = waitFor({page});
            ASSERT_NE(s.find(page), std::string::npos) << s;
            enter();
        }
    }

    // Install on the terminal, walked to Remove: the uninstaller's question shows on the same terminal.
    void removeUntilTheUninstallerAsks() {
        ASSERT_TRUE(start("-u VANTU_UI -u DISPLAY"));
        waitFor({"Setup Language Selector", "OK"});
        enter();
        std::string s = waitFor({"Repair", "Remove", "Next >"});
        ASSERT_NE(s.find("Remove"), std::string::npos) << s;
        tmux.sendKey("Tab");
        tmux.sendKey("Down");
        enter();
        s = waitFor({"Uninstall oBRI", "Are you sure you want to uninstall this product?"});
        ASSERT_NE(s.find("Are you sure you want to uninstall this product?"), std::string::npos)
            << s << vantu::test::readTextFile(host.dir() + "/log/console.log");
    }

    std::optional<vantu::proc::ProcessRecord> runningUninstaller() {
        for (const auto& record : vantu::proc::HostProcesses(host.dir()).running())
            if (record.image == "C:\\Setup\\bin\\Uninstall.exe") return record;
        return std::nullopt;
    }

    vantu::test::TestHost host;
    vantu::test::TmuxSession tmux;
};

TEST_F(TtyInstallScenario, EnterOnEveryPageInstallsTheProduct) {
    if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(start());
    struct Page {
        std::initializer_list<const char*> texts;
    };
    const Page pages[] = {
        {{"Setup Language Selector", "English", "OK"}},
        {{"Welcome to the oBRI Setup Wizard", "WARNING", "Cancel", "< Back", "Next >"}},
        {{"Select Installation Folder", "Folder :", "C:\\oBRI", "Browse...", "Cancel", "< Back", "Next >"}},
        {{"Confirm Installation", "Click \"Next\" to start the installation.", "Cancel", "< Back", "Next >"}},
        // Cancel and Back are disabled: the focus is on Close.
        {{"Installation Complete", "oBRI has been installed successfully.", "►[[ Close ]]"}},
    };
    for (const Page& page : pages) {
        std::string s = waitFor(page.texts);
        for (const char* text : page.texts) ASSERT_NE(s.find(text), std::string::npos) << text << "\n" << s;
        enter();
    }
    EXPECT_EQ(status(), "0\n") << vantu::test::readTextFile(host.dir() + "/err");
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install\\3.3.6(OBR3363)"));
    std::string journal = vantu::test::readTextFile(host.dir() + "/log/journal.log");
    EXPECT_NE(journal.find("\"C:\\\\oBRI\\\\Client\\\\D4Uzidiv.exe\""), std::string::npos) << journal;
}

TEST_F(TtyInstallScenario, RemoveShowsTheUninstallerOnTheSameTerminal) {
    if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_NO_FATAL_FAILURE(installWithScript());
    ASSERT_NO_FATAL_FAILURE(removeUntilTheUninstallerAsks());
    // The uninstaller's question, on the same terminal; its focus is on Cancel.
    tmux.sendKey("Tab");
    std::string s = waitFor({"\u25BA[[ OK ]]"});
    ASSERT_NE(s.find("\u25BA[[ OK ]]"), std::string::npos) << s;
    enter();
    s = waitFor({"oBRI has been successfully removed."});
    ASSERT_NE(s.find("oBRI has been successfully removed."), std::string::npos) << s;
    enter();
    EXPECT_EQ(status(), "0\n") << vantu::test::readTextFile(host.dir() + "/err");
    EXPECT_FALSE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key), 0);
    if (key) RegCloseKey(key);
    EXPECT_EQ(vantu::test::readTextFile(host.dir() + "/log/console.log").find("needs a terminal"), std::string::npos);
}

// Install killed while the uninstaller's question is shown: the uninstaller does not stay behind invisible holding
// its mutex; it ends, and an uninstaller started later removes the product.
TEST_F(TtyInstallScenario, AnUninstallerWhoseLenderIsKilledEndsAndALaterOneWorks) {
    if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_NO_FATAL_FAILURE(installWithScript());
    ASSERT_NO_FATAL_FAILURE(removeUntilTheUninstallerAsks());
    auto uninstaller = runningUninstaller();
    ASSERT_TRUE(uninstaller);
    ASSERT_EQ(::kill(uninstaller->parentPid, SIGKILL), 0);
    EXPECT_TRUE(vantu::test::waitUntil([&] { return !runningUninstaller(); }, std::chrono::seconds(10),
                                       std::chrono::milliseconds(20)))
        << vantu::test::readTextFile(host.dir() + "/log/console.log");
    EXPECT_NE(
        vantu::test::readTextFile(host.dir() + "/log/console.log").find("the program that lent the terminal ended"),
        std::string::npos);

    const std::string answers = host.dir() + "/uninstall.txt";
    vantu::test::writeTextFile(answers,
                               "program Uninstall\ndialog Uninstall oBRI\nclick 1\ndialog Setup\ndialog oBRI\n"
                               "dialog oBRI\nexpect 1003 oBRI has been successfully removed.\nclick 1\n");
    auto again = vantu::test::runProgram(host.hostPath(u"C:\\Setup\\bin\\Uninstall.exe"),
                                         {{"VANTU_UI", "script:" + answers}, {"VANTU_TIME_SCALE", "0.01"}}, 60000);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
}

// Ctrl-C on the progress page is the close box, not a signal: pressed in the package step, the install runs on to
// its record and the completion page, and nothing the install started is ended.
TEST_F(TtyInstallScenario, CtrlCIsTheCloseBox) {
    if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    host.setSetting("programs", "mDNSResponder.exe.delay", "400000");
    ASSERT_NO_FATAL_FAILURE(startAndEnterUpToTheInstall());
    std::string s = waitFor({"Installing \"oBRI.vpk\"..."});
    ASSERT_NE(s.find("Installing \"oBRI.vpk\"..."), std::string::npos) << s;
    tmux.sendKey("C-c");
    s = waitFor({"Installation Complete"});
    ASSERT_NE(s.find("Installation Complete"), std::string::npos) << s;
    enter();
    EXPECT_EQ(status(), "0\n") << vantu::test::readTextFile(host.dir() + "/err");
    const std::string transcript = vantu::test::readTextFile(host.dir() + "/transcript.txt");
    EXPECT_NE(transcript.find("Install: action close"), std::string::npos) << transcript;
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key), 0);
    WCHAR path[64] = {};
    DWORD size = sizeof path - sizeof(WCHAR), type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size), 0);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(path), u"C:\\oBRI");
}

// The terminal closes while the runtime installer runs: its hang-up reaches the whole process group, yet only Install
// takes it, as a Cancel; the runtime installer runs on, the install stops after it with nothing of the product
// recorded, and Install ends.
TEST_F(TtyInstallScenario, ClosedTerminalEndsOnlyInstall) {
    if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    host.setSetting("programs", "vcredist_x86.exe.hang", "1");
    ASSERT_NO_FATAL_FAILURE(startAndEnterUpToTheInstall());
    std::string s = waitFor({"Installing prerequisite files..."});
    ASSERT_NE(s.find("Installing prerequisite files..."), std::string::npos) << s;
    vantu::proc::HostProcesses processes(host.dir());
    auto runtimeRunning = [&] {
        for (const auto& record : processes.running())
            if (record.image.find("vcredist_x86.exe") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(vantu::test::waitUntil(runtimeRunning, std::chrono::seconds(30), std::chrono::milliseconds(20)));
    tmux.end();
    ASSERT_TRUE(vantu::test::waitForText(host.dir() + "/log/trace.log", "signal 1 taken as a Cancel", 30000));
    bool runtimeRan = false;
    for (const auto& record : processes.running())
        if (record.image.find("vcredist_x86.exe") != std::string::npos) runtimeRan = processes.terminate(record, 0);
    EXPECT_TRUE(runtimeRan);
    // Install has ended once its mark is gone.
    EXPECT_TRUE(vantu::test::waitUntil(
        [] {
            HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\VantuSetup");
            if (mark) CloseHandle(mark);
            return mark == nullptr;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(50)));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key), 0);
    if (key) RegCloseKey(key);
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
}

}  // namespace
