// Uninstall run as a child process on a host with the product installed: the demo client package installed through
// the stand-in msiexec, the values the installer records, running client programs and responder, and auto-start
// shortcuts in two profiles and the common Startup folder. Each case checks the host afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/host/Utf.h"
#include "platform/proc/HostProcesses.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShellLinkWriter.h"
#include "tests/support/StandInHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

namespace {

using vantu::host::toUtf8;

constexpr const char16_t* kFolder = u"C:\\Program Files\\oBRI";
constexpr const char16_t* kProductCode = u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60}";
constexpr const char16_t* kStartup = u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
constexpr const char16_t* kCommonStartup = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";

std::u16string in(const char16_t* relative) { return std::u16string(kFolder) + u"\\" + relative; }
std::u16string userStartup(const char16_t* user) { return std::u16string(u"C:\\Users\\") + user + kStartup; }

// Starts a command on the host; the exit code when `wait`, else 0 once it runs.
DWORD start(const std::u16string& command, bool wait) {
    // CreateProcessW may write into the command line buffer, so the command is copied into a
    // mutable string first.
    std::u16string line = command;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // A launch failure returns the error code with bit 0x10000 set, so it can never compare equal
    // to the 0 that callers assert on.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return GetLastError() | 0x10000;
    DWORD code = 0;
    if (wait) {
        // In waiting mode the exit code is read only after the process ends, so a caller asserting
        // 0 is checking the command's own result.
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
    } else {
        // Without waiting, the call pauses until the new process is idle for input or 20000 ms
        // pass, and its result is ignored, so 0 only means the launch succeeded.
        WaitForInputIdle(pi.hProcess, 20000);
    }
    // Both handles are closed in either mode; the started process keeps running after this
    // returns.
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// Opens the key read-only and closes it at once; any non-zero status counts as absent, not only a
// missing key.
bool keyExists(HKEY root, const char16_t* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != 0) return false;
    RegCloseKey(k);
    return true;
}

void setString(HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value) {
    HKEY k = nullptr;
    // ASSERT_EQ inside a void helper returns only from this helper, so the calling test goes on
    // after a failed create unless it checks for fatal failures.
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), 0);
    // The byte count includes the terminating null at two bytes per char16_t: "1" is written as (1
    // + 1) * 2 = 4 bytes.
    RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(k);
}

std::optional<DWORD> dword(HKEY root, const char16_t* key, const char16_t* name) {
    HKEY k = nullptr;
    // An absent key and a failed query both give nullopt, so a test cannot tell them apart.
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != 0) return std::nullopt;
    DWORD v = 0, size = sizeof v, type = 0;
    // Up to sizeof v bytes are read into v; the returned type is fetched but not looked at.
    LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return r == 0 ? std::optional<DWORD>(v) : std::nullopt;
}

// Fixture whose helpers build the installed product on the host that sih provides, start the
// uninstaller with a scripted user, and read back its transcript, the host's processes and the
// command journal.
class UninstallScenario : public ::testing::Test {
protected:
    vantu::test::TestHost& host() { return sih.host(); }

    // The product as an install leaves it.
    void installProduct() {
        host().writeFile(u"C:\\Setup\\oBRI.msi",
                         vantu::test::readTextFile(vantu::test::binaryDir() + "/resources/packages/oBRI.msi"));
        // The package goes through the host's msiexec with TARGETDIR set to kFolder, so every path
        // built by in() points into the installed tree.
        ASSERT_EQ(start(u"msiexec /i \"C:\\Setup\\oBRI.msi\" TARGETDIR=\"" + std::u16string(kFolder) + u"\" /qn", true),
                  0u);
        // The client program must exist after the install, since later cases start it and check
        // that it survives a failed removal.
        ASSERT_TRUE(host().exists(in(u"Client\\D4Uzidiv.exe")));
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", kFolder);
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"oBRIVersion", u"OBR_3.3.6(3363)");
        setString(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", u"LANGUAGE_NAME", u"English");
        // A key outside the VANTU tree, which the first test expects the uninstall to leave in
        // place.
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\oBRI", u"Keep", u"1");
        // A file in a subfolder of Install, which the first test still expects gone along with the
        // whole Install tree.
        host().writeFile(in(u"Install\\Updates\\patch.bin"), "x");
        // Keeps the Logs folder non-empty, so it must survive the removal of empty folders with
        // its content unchanged.
        host().writeFile(in(u"Logs\\client.log"), "kept");

        vantu::test::ShellLinkSpec client;
        // The shortcut's target is spelled in a different letter case from the installed file, yet
        // the first test expects every shortcut built from this spec to be deleted.
        client.localBasePath = toUtf8(in(u"Client\\d4uzidiv.EXE"));
        vantu::test::ShellLinkSpec other;
        other.localBasePath = "C:\\Windows\\notepad.exe";
        host().writeFile(userStartup(u"User") + u"\\oBRI.lnk", vantu::test::shellLinkBytes(client));
        // A shortcut to a program outside the product, in the same folder as the product's
        // shortcut; it must stay.
        host().writeFile(userStartup(u"User") + u"\\Notes.lnk", vantu::test::shellLinkBytes(other));
        // Another profile and another name with an upper-case extension, so shortcuts are not
        // found by one fixed file name.
        host().writeFile(userStartup(u"Other") + u"\\oBRI Client.LNK", vantu::test::shellLinkBytes(client));
        host().writeFile(std::u16string(kCommonStartup) + u"\\oBRI.lnk", vantu::test::shellLinkBytes(client));
    }

    // The first two clients are started without waiting, and the responder is installed by a
    // command that is waited for, so by the asserts at least the responder's setup has finished.
    void startClientAndResponder() {
        ASSERT_EQ(start(u"\"" + in(u"Client\\D4Uzidiv.exe") + u"\"", false), 0u);
        ASSERT_EQ(start(u"\"" + in(u"Client\\Tiwane.exe") + u"\"", false), 0u);
        ASSERT_EQ(start(u"\"" + in(u"Client\\mDNSResponder.exe") + u"\" -install", true), 0u);
        ASSERT_TRUE(isRunning("mDNSResponder.exe"));
        ASSERT_TRUE(isRunning("D4Uzidiv.exe"));
    }

    bool isRunning(const std::string& exe) {
        for (const auto& r : vantu::proc::HostProcesses(sih.host().dir()).running()) {
            // The image name is cut after its last backslash and compared exactly, letter case
            // included; with no backslash rfind gives npos, npos + 1 wraps to 0, and the whole
            // image is compared.
            const std::string image = r.image.substr(r.image.rfind('\\') + 1);
            if (image == exe) return true;
        }
        return false;
    }

    // The scripted answers go to a file in the host directory that the UI reads through VANTU_UI;
    // VANTU_TIME_SCALE passes the scale as std::to_string prints it, e.g. 0.01 becomes "0.010000".
    vantu::test::RunResult uninstall(const std::string& script, double timeScale = 0.01) {
        // Each call overwrites the same answers file, so only one uninstaller may be running from
        // it at a time.
        const std::string path = host().dir() + "/answers.txt";
        vantu::test::writeTextFile(path, script);
        return vantu::test::runProgram(
            host().hostPath(u"C:\\Setup\\bin\\Uninstall.exe"),
            {{"VANTU_UI", "script:" + path}, {"VANTU_TIME_SCALE", std::to_string(timeScale)}}, 60000);
    }

    // Parsed transcript lines of the Uninstall program, which the tests compare against expected
    // lists and prefixes.
    std::vector<std::string> transcript() { return vantu::test::transcriptOf(sih.host().dir(), "Uninstall"); }
    // The raw transcript file, used in failure messages and deleted between runs so each run's
    // counts start from zero.
    std::string transcriptText() { return vantu::test::readTextFile(sih.host().dir() + "/transcript.txt"); }

    // True only when some journal entry equals the command line exactly, quoting and letter case
    // included.
    bool journalHas(const std::string& commandLine) const {
        for (const auto& line : sih.commandLines())
            if (line == commandLine) return true;
        return false;
    }

    // Lines of the transcript that start with `prefix`.
    std::vector<std::string> linesStarting(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : transcript())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    vantu::test::StandInHost sih;
};

// Confirms with OK on the first dialog, passes the preparing and progress dialogs without acting,
// then checks the success text and closes.
const char* kConfirmAndFinish =
    "program Uninstall\n"
    "dialog Uninstall oBRI\n"
    "expect 1000 Are you sure you want to uninstall this product?\n"
    "click 1\n"
    "dialog Setup\n"
    "dialog oBRI\n"
    "dialog oBRI\n"
    "expect 1003 oBRI has been successfully removed.\n"
    "click 1\n";

// The expected transcript of a full removal: each dialog opens with its controls listed, the
// scripted actions follow, and the progress bar's changes appear as separate lines.
const std::vector<std::string> kRemovedTranscript = {
    "start",
    "open \"Uninstall oBRI\" dialog 131 at 297,334 429x99 closebox",
    "  1007 icon \"\" at 11,11 30x33 image=warning",
    "  1000 text \"Are you sure you want to uninstall this product?\" at 56,20 363x21",
    "  1 button \"OK\" at 243,63 84x23",
    "  2 button \"Cancel\" at 332,63 84x23 default focus",
    "action expect 1000 Are you sure you want to uninstall this product?",
    "action click 1",
    "close \"Uninstall oBRI\" result 1",
    "open \"Setup\" dialog 135 at 320,355 383x57",
    "  -1 icon \"\" at 11,11 30x33 image=#130",
    "  129 text \"Preparing to Uninstall ...\" at 81,16 221x23",
    "close \"Setup\" result 1",
    "open \"oBRI\" dialog 133 at 263,193 498x382 closebox",
    "  -1 bitmap \"\" at 0,0 500x67 image=#134",
    "  1002 text \"Removing oBRI\" at 10,10 300x30",
    "  -1 line at 0,67 500x2",
    "  1004 text \"oBRI is being removed.\" at 14,81 476x13",
    "  1008 text \"Please wait...\" at 27,128 122x13",
    "  1006 progress at 27,145 441x23 pos=0 range=0-100",
    "  -1 line at 0,336 500x2",
    "  2 button \"Cancel\" at 207,348 89x24 disabled",
    "  1001 button \"Back\" at 303,348 89x24 disabled",
    "  1 button \"Next\" at 399,348 89x24 default disabled",
    "change 1006 progress at 27,145 441x23 pos=1 range=0-100",
    "change 1006 progress at 27,145 441x23 pos=100 range=0-100",
    "close \"oBRI\" result 1",
    "open \"oBRI\" dialog 132 at 263,193 498x382 closebox",
    "  -1 bitmap \"\" at 0,0 500x67 image=#134",
    "  1002 text \"Uninstallation Complete\" at 10,10 300x30",
    "  -1 line at 0,67 500x2",
    "  1003 text \"oBRI has been successfully removed.\" at 14,81 474x13",
    "  1009 text \"Click \\\"Close\\\" to exit.\" at 14,109 474x15",
    "  -1 line at 0,336 500x2",
    "  2 button \"Cancel\" at 207,348 89x24 disabled",
    "  1001 button \"Back\" at 303,348 89x24 disabled",
    "  1 button \"Close\" at 399,348 89x24 default focus",
    "action expect 1003 oBRI has been successfully removed.",
    "action click 1",
    "close \"oBRI\" result 1",
    "end",
};

TEST_F(UninstallScenario, OkRemovesTheProductItsRegistryShortcutsAndEmptyFolders) {
    installProduct();
    startClientAndResponder();
    // The default scale of 0.01 is used here.
    auto r = uninstall(kConfirmAndFinish);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();

    // The package's files and folders, the suite's trees and the client's shortcuts are gone.
    for (const char16_t* gone : {u"Client", u"Server", u"Install"})
        EXPECT_FALSE(host().exists(in(gone))) << toUtf8(gone);
    // Both the machine and the per-user VANTU keys are expected removed, not just the values
    // installProduct wrote.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU"));
    // The uninstall entry under the product code is expected gone, as the package removal would
    // leave it.
    EXPECT_FALSE(keyExists(
        HKEY_LOCAL_MACHINE,
        (std::u16string(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProductCode).c_str()));
    EXPECT_FALSE(host().exists(userStartup(u"User") + u"\\oBRI.lnk"));
    EXPECT_FALSE(host().exists(userStartup(u"Other") + u"\\oBRI Client.LNK"));
    EXPECT_FALSE(host().exists(std::u16string(kCommonStartup) + u"\\oBRI.lnk"));
    // What is not the product's stays: another shortcut, another tree, a folder still holding a file, the profiles.
    EXPECT_TRUE(host().exists(userStartup(u"User") + u"\\Notes.lnk"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\oBRI"));
    EXPECT_EQ(host().readFile(in(u"Logs\\client.log")), std::optional<std::string>("kept"));
    EXPECT_TRUE(host().exists(u"C:\\Users\\Other"));

    // The client programs were stopped, the responder removed, the cleaner and msiexec run.
    for (const char* exe : {"D4Uzidiv.exe", "Tiwane.exe", "mDNSResponder.exe"}) EXPECT_FALSE(isRunning(exe)) << exe;
    const std::string folder = toUtf8(kFolder);
    // The journal must show how each program was asked to stop, with the exact arguments and the
    // folder spelled as in kFolder.
    EXPECT_TRUE(journalHas("\"" + folder + "\\Client\\Tiwane.exe\" stop"));
    EXPECT_TRUE(journalHas("\"" + folder + "\\Client\\D4Uzidiv.exe\" /stop"));
    EXPECT_TRUE(journalHas("\"" + folder + "\\Client\\mDNSResponder.exe\" -remove"));
    // The cleaner runs from the lower-case install folder with arguments 0 and 7, which the trace
    // line below shows as OEM code and edition.
    EXPECT_TRUE(journalHas("\"" + folder + "\\install\\Pindle.exe\" 0 7"));
    EXPECT_TRUE(journalHas("msiexec /x " + toUtf8(kProductCode) + " /qn"));
    EXPECT_NE(host().trace().find("Pindle: cleaning for OEM code 0, edition 7"), std::string::npos);
    // The priority class is recorded, never applied.
    EXPECT_NE(vantu::test::readTextFile(host().dir() + "/log/journal.log").find("realtime"), std::string::npos);

    // The dialogs in turn as the user sees them, and the bar going from 1 to 100. The worker may move the bar to 1
    // before the page's first snapshot is taken: the page then opens at 1.
    std::vector<std::string> openedAtOne = kRemovedTranscript;
    // Builds the second accepted transcript: the page opens at position 1 and the separate change
    // to 1 is dropped.
    const auto opened =
        std::find(openedAtOne.begin(), openedAtOne.end(), "  1006 progress at 27,145 441x23 pos=0 range=0-100");
    // A missing line would make the dereference below undefined, so the case stops here instead.
    ASSERT_NE(opened, openedAtOne.end());
    *opened = "  1006 progress at 27,145 441x23 pos=1 range=0-100";
    openedAtOne.erase(
        std::find(openedAtOne.begin(), openedAtOne.end(), "change 1006 progress at 27,145 441x23 pos=1 range=0-100"));
    const std::vector<std::string> seen = transcript();
    EXPECT_TRUE(seen == kRemovedTranscript || seen == openedAtOne) << transcriptText();
}

TEST_F(UninstallScenario, EveryWayOfCancellingChangesNothing) {
    installProduct();
    // The machine registry file is taken once after install; each cancel must leave it byte for
    // byte the same.
    const std::string before = vantu::test::readTextFile(host().dir() + "/registry/HKLM.reg");
    // Each answer is run against the same installed product, since a cancel is expected to change
    // nothing for the next one.
    for (const char* answer : {"click 2", "escape", "enter", "close"}) {
        // Journal entries are counted from this run on, so an earlier run's commands do not count.
        const size_t journalBefore = sih.commandLines().size();
        auto r = uninstall(std::string("program Uninstall\ndialog Uninstall oBRI\n") + answer + "\n");
        EXPECT_EQ(r.status, 0) << answer << r.output;
        EXPECT_EQ(vantu::test::readTextFile(host().dir() + "/registry/HKLM.reg"), before) << answer;
        EXPECT_EQ(sih.commandLines().size(), journalBefore) << answer;
        EXPECT_TRUE(host().exists(in(u"Client\\D4Uzidiv.exe")));
        EXPECT_TRUE(host().exists(userStartup(u"User") + u"\\oBRI.lnk"));
        // Every way of leaving the first dialog must close it with result 2, and no other dialog
        // may open.
        EXPECT_EQ(linesStarting("close \"Uninstall oBRI\" result 2").size(), 1u) << answer << transcriptText();
        EXPECT_EQ(linesStarting("open ").size(), 1u) << answer << transcriptText();
        // The transcript file is removed so the next answer's prefix counts see only its own run.
        std::filesystem::remove(host().dir() + "/transcript.txt");
    }
}

TEST_F(UninstallScenario, SecondInstanceEndsAtOnceWithoutDialog) {
    installProduct();
    // The child creates the named mutex already owned, reports whether it is the first to do so,
    // then holds it until told to stop or 60000 ms pass.
    vantu::test::ChildProcess first([](vantu::test::ChildChannel& channel) {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, u"__OKAL_UNINSTALLER__");
        channel.send(mutex && GetLastError() != ERROR_ALREADY_EXISTS ? "holding" : "failed");
        channel.receive(60000);
        return 0;
    });
    // The uninstall is started only once the child confirms it holds the mutex.
    ASSERT_EQ(first.receive(10000), std::optional<std::string>("holding"));
    // An empty script suffices, since the uninstaller is expected to end before showing any
    // dialog.
    auto r = uninstall("");
    // The child is released only after the uninstaller has finished, so the mutex is held for the
    // whole run.
    first.send("done");
    EXPECT_EQ(first.wait(10000), std::optional<int>(0));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(transcript(), (std::vector<std::string>{"start", "end"}));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU"));
    EXPECT_EQ(sih.commandLines().size(), 1u);  // the product's own install only
    // The second instance also must not record the priority class that the full run records.
    EXPECT_EQ(vantu::test::readTextFile(host().dir() + "/log/journal.log").find("realtime"), std::string::npos);
}

TEST_F(UninstallScenario, WithBrevinServiceTheTreeAndShortcutsStay) {
    installProduct();
    // Recording this value is what makes the uninstall keep the shared tree, per-user settings and
    // shortcuts.
    setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"BrevinServiceVersionCode",
              u"{11111111-2222-3333-4444-555555555555}");
    auto r = uninstall(kConfirmAndFinish);
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();
    EXPECT_FALSE(host().exists(in(u"Client")));  // the client package itself is gone
    // The uninstall is expected to leave ProgramTypes at 128 in the kept machine key.
    EXPECT_EQ(dword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"ProgramTypes"), std::optional<DWORD>(128));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU"));
    EXPECT_TRUE(host().exists(userStartup(u"User") + u"\\oBRI.lnk"));
    EXPECT_TRUE(host().exists(std::u16string(kCommonStartup) + u"\\oBRI.lnk"));
}

TEST_F(UninstallScenario, WithoutPathNothingStartsFromTheDriveRoot) {
    installProduct();
    // Deleting Path leaves the uninstaller with no folder recorded for the product.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_WRITE, &k), 0);
    RegDeleteValueW(k, u"Path");
    RegCloseKey(k);
    // Programs anyone could have put at the root of the drive.
    for (const char16_t* planted : {u"C:\\Client\\Tiwane.exe", u"C:\\Client\\D4Uzidiv.exe",
                                    u"C:\\Client\\mDNSResponder.exe", u"C:\\install\\Pindle.exe"})
        sih.putProgram(planted);
    // An empty Server folder at the drive root, which must not be removed as if it were the
    // product's.
    host().makeFolder(u"C:\\Server");

    auto r = uninstall(kConfirmAndFinish);
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();
    // No command line may name a folder at the drive root, whichever program it starts.
    for (const auto& line : sih.commandLines()) EXPECT_EQ(line.find("C:\\Client"), std::string::npos) << line;
    for (const auto& line : sih.commandLines()) EXPECT_EQ(line.find("C:\\install"), std::string::npos) << line;
    EXPECT_TRUE(host().exists(u"C:\\Server"));
    // Two closes with result 1 mean both the progress page and the completion page ran to their
    // end.
    EXPECT_EQ(linesStarting("close \"oBRI\" result 1").size(), 2u) << transcriptText();
}

// msiexec refusing the removal, and a recorded code that msiexec cannot be given at all: either way the package
// stays installed, so everything that lets it be removed or upgraded later stays with it.
TEST_F(UninstallScenario, FailedProductRemovalKeepsEverythingAndSaysSo) {
    // One case per row: the recorded code, an optional fault for the host's msiexec, and whether a
    // removal command is expected in the journal.
    struct Row {
        const char* name;
        const char16_t* code;  // the recorded product code
        const char* fault;     // the stand-in msiexec's removal fault, or none
        bool msiexecRuns;
    };
    const Row rows[] = {
        {"msiexec fails", kProductCode, "oBRI 1603", true},
        {"code with more arguments", u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60} /i C:\\x.msi", nullptr, false},
        {"code without braces", u"5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60", nullptr, false},
        {"empty code", u"", nullptr, false},
    };
    // A failed removal leaves the host as it was, so the rows run one after the other on one installed product.
    installProduct();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only journal lines added during this row are counted below.
        const size_t journalBefore = sih.commandLines().size();
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"oBRIVersionCode", row.code);
        // Only the first row sets a fault; the other rows differ by the code written just above.
        if (row.fault) host().addSetting("faults", "msi_remove_fail", row.fault);
        // The script expects the failure text on the last page, so the UI must report the failed
        // removal.
        auto r = uninstall(
            "program Uninstall\ndialog Uninstall oBRI\nclick 1\ndialog Setup\ndialog oBRI\ndialog oBRI\n"
            "expect 1003 Uninstalling previous version failed.\nclick 1\n");
        EXPECT_EQ(r.status, 0) << r.output << transcriptText();
        size_t removals = 0;
        const auto lines = sih.commandLines();
        // Counts the lines that begin with "msiexec /x"; a code that cannot be passed must produce
        // no such line.
        for (size_t i = journalBefore; i < lines.size(); ++i) removals += lines[i].rfind("msiexec /x", 0) == 0 ? 1 : 0;
        EXPECT_EQ(removals, row.msiexecRuns ? 1u : 0u);
        EXPECT_TRUE(host().exists(in(u"Client\\D4Uzidiv.exe")));
        EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU"));
        EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU"));
        EXPECT_TRUE(host().exists(userStartup(u"User") + u"\\oBRI.lnk"));
        EXPECT_TRUE(host().exists(std::u16string(kCommonStartup) + u"\\oBRI.lnk"));
        // The Server tree stays too, not just the client package.
        EXPECT_TRUE(host().exists(in(u"Server")));
    }
}

TEST_F(UninstallScenario, StubbornServerIsEndedAfterItsWait) {
    installProduct();
    // The server is told to ignore stop requests, so only the end of the uninstaller's wait can
    // end it.
    sih.steer("KorvaneService.exe", "ignore_stop", "1");
    ASSERT_EQ(start(u"\"" + in(u"Server\\KorvaneService.exe") + u"\"", false), 0u);
    ASSERT_TRUE(isRunning("KorvaneService.exe"));
    // 1200 waits of 500 ms: 0.6 s of real time at this scale.
    auto r = uninstall(kConfirmAndFinish, 0.001);
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();
    // Ended with a wait of 0.5 ms of real time: give a loaded machine time to see it gone.
    EXPECT_TRUE(vantu::test::waitUntil([&] { return !isRunning("KorvaneService.exe"); }, std::chrono::seconds(10)));
    bool ended = false;
    for (const auto& e : sih.journal())
        if (e.commandLine == "\"" + toUtf8(in(u"Server\\KorvaneService.exe")) + "\"") ended = e.exitCode == 259u;
    EXPECT_TRUE(ended);
}

TEST_F(UninstallScenario, KeysAndTheCloseBoxCannotEndTheDialogsWhileTheirThreadsRun) {
    installProduct();
    // A server the stopper waits for and a cleaner that does not end keep the two dialogs open until this test
    // ends them, after the script has tried every way out.
    ASSERT_EQ(start(u"\"" + in(u"Server\\KorvaneService.exe") + u"\"", false), 0u);
    // The cleaner is told to hang, so the removal thread cannot finish until the test ends it.
    sih.steer("Pindle.exe", "hang", "1");
    const std::string script = host().dir() + "/answers.txt";
    vantu::test::writeTextFile(script,
                               "program Uninstall\ndialog Uninstall oBRI\nclick 1\n"
                               "dialog Setup\nenter\nescape\n"
                               "dialog oBRI\nenter\nescape\nclose\n"
                               "dialog oBRI\nclick 1\n");
    // Started as a Program rather than through uninstall(), so the test can act while it runs and
    // wait for it afterwards.
    vantu::test::Program uninstaller(host().hostPath(u"C:\\Setup\\bin\\Uninstall.exe"), {},
                                     {{"VANTU_UI", "script:" + script}, {"VANTU_TIME_SCALE", "0.01"}});
    const std::string transcriptFile = host().dir() + "/transcript.txt";
    // Terminates with exit code 0 every running process whose image path ends with exe, matching
    // letter case exactly.
    auto end = [&](const std::string& exe) {
        vantu::proc::HostProcesses processes(host().dir());
        for (const auto& r : processes.running())
            if (r.image.size() >= exe.size() && r.image.compare(r.image.size() - exe.size(), exe.size(), exe) == 0)
                processes.terminate(r, 0);
    };
    // Once the script has tried Escape on the Setup dialog, the server is ended so the stopping
    // step can finish and close that dialog.
    ASSERT_TRUE(vantu::test::waitForText(transcriptFile, "Uninstall: action escape", 30000)) << transcriptText();
    end("KorvaneService.exe");
    // The close-box attempt on the progress page has to be seen before the cleaner is ended.
    ASSERT_TRUE(vantu::test::waitForText(transcriptFile, "Uninstall: action close", 30000)) << transcriptText();
    // The removal thread may still be on its way to the cleaner.
    ASSERT_TRUE(vantu::test::waitUntil([&] { return isRunning("Pindle.exe"); }, std::chrono::seconds(20),
                                       std::chrono::milliseconds(10)));
    end("Pindle.exe");
    // The uninstaller has up to 60000 to finish once both blockers are gone.
    auto r = uninstaller.wait(60000);
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();

    // Both closed as their threads ended them (OK), never through Enter, Escape or the close box.
    const auto lines = transcript();
    // True when then appears at or after the first line equal to first, so each dialog's close
    // comes after the ways out were tried.
    auto after = [&](const std::string& first, const std::string& then) {
        auto a = std::find(lines.begin(), lines.end(), first);
        return a != lines.end() && std::find(a, lines.end(), then) != lines.end();
    };
    EXPECT_TRUE(after("action escape", "close \"Setup\" result 1")) << transcriptText();
    EXPECT_TRUE(after("action close", "close \"oBRI\" result 1")) << transcriptText();
    // A result of 2 would mean a key or the close box ended a dialog.
    EXPECT_EQ(linesStarting("close \"Setup\" result 2").size(), 0u);
    EXPECT_EQ(linesStarting("close \"oBRI\" result 2").size(), 0u);
    EXPECT_FALSE(host().exists(in(u"Client")));
}

// No product is installed here; only the UI keys decide the skin and language.
TEST_F(UninstallScenario, OemCodeChoosesSkinNameAndLanguage) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &k, nullptr),
              0);
    const DWORD oem = 41;
    RegSetValueExW(k, u"OEM", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&oem), sizeof oem);
    RegCloseKey(k);
    // The dialog title is matched with a wildcard, since the expected title depends on the chosen
    // skin.
    auto r = uninstall("program Uninstall\ndialog *\nescape\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(host().trace().find("Skin RunnerZORV.ini loaded"), std::string::npos) << host().trace();
    EXPECT_EQ(linesStarting("open ").size(), 1u) << transcriptText();

    // Any other code, an absent one included, takes the other skin; the remembered language is used when the
    // OEM's language group offers it.
    std::filesystem::remove(host().dir() + "/transcript.txt");
    // Removing the UI key takes the OEM value away, so the second run has no code recorded.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI"), 0);
    // The key name is spelled Software here, which matches SOFTWARE since registry names ignore
    // letter case.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU\\VANTU_Launcher\\UI", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &k, nullptr),
              0);
    const DWORD german = 1;
    RegSetValueExW(k, u"LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&german), sizeof german);
    RegCloseKey(k);
    // The title, the message text and the Cancel caption must all be in German for the remembered
    // language to count as used.
    r = uninstall(
        "program Uninstall\ndialog oBRI deinstallieren\n"
        "expect 1000 M\u00f6chten Sie dieses Produkt wirklich deinstallieren?\nexpect 2 Abbrechen\nescape\n");
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();
    EXPECT_NE(host().trace().find("Skin RunnerDUVA1.ini loaded"), std::string::npos) << host().trace();
}

TEST_F(UninstallScenario, WithoutProductCodeTheBarStaysAtOneAndTheTreeGoesAllTheSame) {
    installProduct();
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_WRITE, &k), 0);
    // With no recorded product code, no package removal can be started.
    RegDeleteValueW(k, u"oBRIVersionCode");
    RegCloseKey(k);
    auto r = uninstall(kConfirmAndFinish);
    EXPECT_EQ(r.status, 0) << r.output << transcriptText();
    // No command line may contain a package removal at all.
    for (const auto& line : sih.commandLines()) EXPECT_EQ(line.find("msiexec /x"), std::string::npos) << line;
    // The same position again is no change to see.
    EXPECT_EQ(linesStarting("change 1006 progress"),
              std::vector<std::string>{"change 1006 progress at 27,145 441x23 pos=1 range=0-100"})
        << transcriptText();
    // The VANTU key and the shortcuts are still removed even though the package removal never ran.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU"));
    EXPECT_FALSE(host().exists(userStartup(u"User") + u"\\oBRI.lnk"));
    // The package was not removed, so its folders are not empty and stay.
    EXPECT_TRUE(host().exists(in(u"Client\\D4Uzidiv.exe")));
}

}  // namespace
