// One setup program at a time on a host: Install and Uninstall started together (the second once the first shows
// its first dialog) end with one refused and the other complete, and the host whole.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/proc/HostProcesses.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

namespace {

using vantu::test::Program;

// Answer script for a full installation: it waits for each dialog, checks the progress and
// completion texts of control 1008, and ends by clicking control 1 on the completion page.
const std::string kFreshInstall =
    "dialog Setup Language Selector\nenter\ndialog oBRI\nclick 1\ndialog oBRI\nclick 1\ndialog oBRI\nclick 1\n"
    "dialog oBRI\nexpect 1008 Installing oBRI\ndialog oBRI\nexpect 1008 Installation Complete\nclick 1\n";
// Script for a refused installer: it checks both lines of the second-instance alert and closes it
// with control 103.
const std::string kRefusedInstall =
    "dialog oBRI\nexpect 100 Another program is being installed.\n"
    "expect 101 Please wait until the installation is completed, and then try installing this software again.\n"
    "click 103\n";
// The confirmation stays open a while: the installer started meanwhile finds the uninstaller running.
const std::string kSlowUninstall =
    "dialog Uninstall oBRI\npause 3000\nclick 1\ndialog Setup\ndialog oBRI\ndialog oBRI\n"
    "expect 1003 oBRI has been successfully removed.\nclick 1\n";

class SetupExclusionScenario : public ::testing::Test {
protected:
    // Each test gets its own host, built from the build folder with the programs and demo options
    // set.
    SetupExclusionScenario() : host(options()) {}
    // Any program of the host still running when a test ends, for example after a failed
    // assertion, is terminated so it cannot outlive the host.
    ~SetupExclusionScenario() override {
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& r : processes.running()) processes.terminate(r, 1);
    }

    static vantu::host::HostOptions options() {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        o.demo = true;
        return o;
    }

    // The script is written into the host folder as <program>.txt and named through VANTU_UI, and
    // VANTU_TIME_SCALE is passed as 0.01. Install runs from C:\Setup and any other name from
    // C:\Setup\bin\Uninstall.exe, both mapped through hostPath.
    Program start(const std::string& program, const std::string& script) const {
        const std::string path = host.dir() + "/" + program + ".txt";
        vantu::test::writeTextFile(path, script);
        const char16_t* file = program == "Install" ? u"C:\\Setup\\Install.exe" : u"C:\\Setup\\bin\\Uninstall.exe";
        return Program(host.hostPath(file), {}, {{"VANTU_UI", "script:" + path}, {"VANTU_TIME_SCALE", "0.01"}});
    }

    std::optional<std::u16string> value(const char16_t* key, const char16_t* name) const {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != 0) return std::nullopt;
        WCHAR text[512] = {};
        // One WCHAR is held back and the buffer starts zeroed, so a string value that fills the
        // rest still ends with a null.
        DWORD size = sizeof text - sizeof(WCHAR), type = 0;
        const LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(k);
        if (r != 0) return std::nullopt;
        // A DWORD value is reported as the text "dword" rather than as its number, so callers can
        // check only its type.
        if (type == REG_DWORD) return std::u16string(u"dword");
        return std::u16string(text);
    }

    // The version and path strings must match exactly, ProgramTypes must be a DWORD, and the
    // client executable must exist.
    void expectInstalled() const {
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"ProgramTypes"), std::u16string(u"dword"));
        EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    }
    void expectRemoved() const {
        HKEY key = nullptr;
        // The key must fail to open; it is closed only when an open left a handle.
        EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key), 0);
        if (key) RegCloseKey(key);
        EXPECT_FALSE(host.exists(u"C:\\oBRI\\Client"));
        EXPECT_FALSE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    }

    void race(bool installFirst);

    std::string transcript() const { return vantu::test::readTextFile(host.dir() + "/transcript.txt"); }

    vantu::test::TestHost host;
};

// Starts the first program, then the second once the first shows its first dialog: the second must refuse and the
// first complete.
void SetupExclusionScenario::race(bool installFirst) {
    // The uninstall race needs the product first, so a full installation runs to its end before
    // the timed part.
    if (!installFirst) {
        // The product the uninstaller removes.
        Program setup = start("Install", kFreshInstall);
        ASSERT_EQ(setup.wait(90000).status, 0) << transcript();
    }
    // Only transcript text after this offset counts, so lines from the setup run above are not
    // mistaken for the race.
    const size_t before = transcript().size();
    Program first = installFirst ? start("Install", kFreshInstall) : start("Uninstall", kSlowUninstall);
    const std::string firstOpen =
        installFirst ? "Install: open \"Setup Language Selector\"" : "Uninstall: open \"Uninstall oBRI\"";
    // The second program starts only after the first has logged its first dialog, so the first is
    // already running when the second checks.
    ASSERT_TRUE(vantu::test::waitUntil([&] { return transcript().find(firstOpen, before) != std::string::npos; },
                                       std::chrono::seconds(60), std::chrono::milliseconds(20)));
    // A refused uninstaller shows nothing; a refused installer its second-instance alert.
    Program second = installFirst ? start("Uninstall", "") : start("Install", kRefusedInstall);
    // The refused program is waited for before the first, whose dialogs go on meanwhile; both must
    // exit with status 0.
    const auto refused = second.wait(60000);
    const auto completed = first.wait(90000);
    const std::string text = transcript().substr(before);
    EXPECT_EQ(refused.status, 0) << refused.output << text;
    EXPECT_EQ(completed.status, 0) << completed.output << text;
    // A refused uninstaller leaves no dialog in the transcript but a line in the trace log. A
    // refused installer never opens its language selector, and the uninstall runs on to the
    // product's removal.
    if (installFirst) {
        EXPECT_EQ(text.find("Uninstall: open"), std::string::npos) << text;
        EXPECT_NE(vantu::test::readTextFile(host.dir() + "/log/trace.log").find("an installer is running"),
                  std::string::npos);
        expectInstalled();
    } else {
        EXPECT_EQ(text.find("Install: open \"Setup Language Selector\""), std::string::npos) << text;
        expectRemoved();
    }
}

TEST_F(SetupExclusionScenario, UninstallStartedDuringAnInstallRefuses) { race(true); }

TEST_F(SetupExclusionScenario, InstallStartedDuringAnUninstallRefuses) { race(false); }

// Remove while an uninstaller holds its mark: the installer says so instead of starting one that ends unseen.
TEST_F(SetupExclusionScenario, RemoveWhileAnUninstallerRunsSaysSo) {
    // The product is installed first; a second installer then runs its wizard up to the page with
    // control 2061.
    Program setup = start("Install", kFreshInstall);
    ASSERT_EQ(setup.wait(90000).status, 0) << transcript();
    const size_t before = transcript().size();
    Program remove = start("Install",
                           "dialog Setup Language Selector\nenter\ndialog oBRI\npause 1500\ntick 2061\n"
                           "click 1\n" +
                               kRefusedInstall);
    // Waiting for "2061 radio" places the mutex's creation while the wizard is open. The script's
    // pause 1500 before it ticks 2061 and clicks leaves time for the mutex to be taken.
    ASSERT_TRUE(vantu::test::waitUntil([&] { return transcript().find("2061 radio", before) != std::string::npos; },
                                       std::chrono::seconds(60), std::chrono::milliseconds(20)));
    // An uninstaller that got its mark while the installer's wizard was open.
    vantu::test::ChildProcess uninstaller([](vantu::test::ChildChannel& channel) {
        // The child creates the named mutex owned from the start and reports "holding" only if it
        // made it new. It keeps the mutex until the test sends a message or 60 s pass.
        HANDLE mutex = CreateMutexW(nullptr, TRUE, u"__OKAL_UNINSTALLER__");
        channel.send(mutex && GetLastError() != ERROR_ALREADY_EXISTS ? "holding" : "failed");
        channel.receive(60000);
        return 0;
    });
    // The remover's end is awaited only once the mutex is held, so the mutex is already taken when
    // the installer acts on 2061.
    ASSERT_EQ(uninstaller.receive(10000), std::optional<std::string>("holding"));
    const auto r = remove.wait(60000);
    // The mutex is released only after the installer has ended, and the child must then exit with
    // 0.
    uninstaller.send("done");
    EXPECT_EQ(uninstaller.wait(10000), std::optional<int>(0));
    const std::string text = transcript().substr(before);
    EXPECT_EQ(r.status, 0) << r.output << text;
    // The journal must not name Uninstall.exe, so no uninstaller was started, and the product must
    // still be installed.
    EXPECT_EQ(vantu::test::readTextFile(host.dir() + "/log/journal.log").find("Uninstall.exe"), std::string::npos);
    expectInstalled();
}

}  // namespace
