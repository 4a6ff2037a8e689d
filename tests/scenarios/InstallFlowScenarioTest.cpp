// The install flow of the real Install on fresh demo hosts: each row answers the dialogs with a script on a small
// time scale and then checks the transcript and the host (registry, files, journal, elevation policy).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/proc/HostProcesses.h"
#include "platform/win/Registry.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

using vantu::test::TestHost;

constexpr char16_t kStaging[] = u"C:\\oBRI\\Install\\3.3.6(OBR3363)";
constexpr char16_t kProfile[] = u"C:\\oBRI\\Server\\profile";
constexpr char16_t kOldConfig[] = u"C:\\oBRI\\Server\\profile\\KorvaneServiceConfig.conf";
constexpr char16_t kSetupFile[] = u"C:\\oBRI\\Server\\profile\\KorvaneServiceRegistry.dat";

// A previous installation's old configuration of KorvaneService: service port 12000.
void writeOldConfig(const TestHost& host) {
    const std::vector<uint8_t> bytes = vantu::test::readHexFixture("setup/KorvaneServiceConfig-12000.hex");
    host.writeFile(kOldConfig, std::string(bytes.begin(), bytes.end()));
}

// A setup file starts with its magic number.
bool isSetupFile(const TestHost& host) {
    return host.readFile(kSetupFile).value_or("").rfind(std::string("\x04\x90\x49\x35", 4), 0) == 0;
}
// Answers the language selector with Enter only; expectInstalled later requires the remembered
// language to read 0 after such a run, and every row starts its script with this.
const std::string kLanguage = "dialog Setup Language Selector\nenter\n";

// Everything one run of Install leaves to check: the exit status, the transcript's parsed lines,
// the raw transcript with the program's output for failure messages, the host's journal and its
// trace.
struct Outcome {
    // Stays -1 only if install() never sets it; install() writes -2 for a timeout and the
    // program's status otherwise.
    int status = -1;
    std::vector<std::string> lines;  // the transcript of Install
    std::string transcript;          // the whole file, for messages
    std::string journal;
    std::string trace;
};

// Fixture of static helpers only: each row builds its own TestHost, seeds the registry or files,
// runs install() with a script, and inspects the Outcome and the host with the query helpers.
class InstallFlowScenario : public ::testing::Test {
protected:
    // Host settings shared by every row: the build's binaries, programs and demo switched on, and
    // the Windows version under test given as a string such as "6.1".
    static vantu::host::HostOptions options(const std::string& windows) {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        o.demo = true;
        o.windows = windows;
        return o;
    }

    // Creates or opens the key and writes a REG_SZ; a failed create ends only this helper through
    // the fatal assertion, not the calling test.
    static void setString(HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
        // The byte count includes the terminating null: "C:\oBRI" has 7 characters, so 8 × 2 = 16
        // bytes are written.
        RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
        RegCloseKey(k);
    }
    // Same as setString but stores a 4-byte REG_DWORD taken from the value's address.
    static void setDword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
        RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(k);
    }
    // The previous installation as the registry records it.
    static void installed(const std::u16string& version, bool path = true, bool programTypes = true) {
        // The version string is compared by the installer with the one it carries,
        // OBR_3.3.6(3363), so 3362 counts as older, 3363 as the same and 3364 as newer in the rows
        // below.
        setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"oBRIVersion", version);
        // Rows that pass path = false leave out Path, which drives the "Program dagmaged!" alert
        // rows.
        if (path) setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", u"C:\\oBRI");
        // Without ProgramTypes the remove row never starts the uninstaller.
        if (programTypes) setDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"ProgramTypes", 4096);
    }

    // Both hives without the elevation policy the run switches on and back.
    static std::string registry(const TestHost& host) {
        // Lets a stopped or refused run be compared with the snapshot taken before it, while the
        // elevation policy lines, which the run changes and restores, are checked separately
        // through elevationPolicy().
        std::string all;
        // Both exported hive files are read from the host's folder and concatenated in HKLM, HKCU
        // order, so equal strings mean equal remaining content in both.
        for (const char* hive : {"/registry/HKLM.reg", "/registry/HKCU.reg"}) {
            std::istringstream in(vantu::test::readTextFile(host.dir() + hive));
            for (std::string line; std::getline(in, line);) {
                // Dropped lines: blanks, any AlwaysInstallElevated value, the Windows\Installer
                // key header, and every key header under the policies branch in either spelling of
                // Software.
                if (line.empty() || line.find("AlwaysInstallElevated") != std::string::npos ||
                    line.find("Windows\\Installer]") != std::string::npos ||
                    line.rfind("[SOFTWARE\\Policies", 0) == 0 || line.rfind("[Software\\Policies", 0) == 0)
                    continue;
                all += line + "\n";
            }
        }
        return all;
    }

    static Outcome install(const TestHost& host, const std::string& script) {
        // The script is written into the host's folder and handed to the program through VANTU_UI;
        // VANTU_TIME_SCALE 0.01 shortens waits and the run is given 60000 as its time limit.
        std::string path = host.dir() + "/answers.txt";
        vantu::test::writeTextFile(path, script);
        auto r = vantu::test::runProgram(host.hostPath(u"C:\\Setup\\Install.exe"),
                                         {{"VANTU_UI", "script:" + path}, {"VANTU_TIME_SCALE", "0.01"}}, 60000);
        Outcome run;
        // A timeout is recorded as -2 so it differs from any status the program returns and from
        // the -1 default.
        run.status = r.timedOut ? -2 : r.status;
        run.lines = vantu::test::transcriptOf(host.dir(), "Install");
        // The program's own output is appended so failure messages show both what the dialogs did
        // and what the process printed.
        run.transcript = vantu::test::readTextFile(host.dir() + "/transcript.txt") + r.output;
        run.journal = vantu::test::readTextFile(host.dir() + "/log/journal.log");
        run.trace = host.trace();
        // The started client runs on; it goes with the row's host.
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
        return run;
    }

    // Substring match on any transcript line; expectations therefore spell out enough of a line
    // (id, kind, text, geometry, state) to pick one control.
    static bool has(const Outcome& run, const std::string& text) {
        for (const std::string& line : run.lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The journal's start line of a program, or "".
    static std::string started(const Outcome& run, const std::string& program) {
        // Journal lines are tab-separated; a start line begins with "start\t" and names the
        // program followed by a tab, so "D4Uzidiv.exe" does not match a longer name ending the
        // same way.
        std::istringstream in(run.journal);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("start\t", 0) == 0 && line.find(program + "\t") != std::string::npos) return line;
        return {};
    }
    static std::optional<std::u16string> machineString(const char16_t* key, const char16_t* name) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != 0) return std::nullopt;
        // 512 UTF-16 units, 1024 bytes, zero-filled so the u16string constructor stops at the
        // value's null; a larger value makes the query fail and yields nullopt.
        char16_t buffer[512] = {};
        DWORD size = sizeof(buffer), type = 0;
        LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(k);
        // Any failure to open or to query is reported the same way, as nullopt, and the value's
        // type is not checked.
        if (r != 0) return std::nullopt;
        return std::u16string(buffer);
    }
    static int64_t language() {
        HKEY k = nullptr;
        // -1 stands for "key or value absent"; the close-box and uninstall checks rely on that to
        // show nothing was remembered.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU\\VANTU_Launcher\\UI", 0, KEY_READ, &k) != 0) return -1;
        DWORD value = 0, size = sizeof(value), type = 0;
        LONG r = RegQueryValueExW(k, u"LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(k);
        // Only the low 32 bits are read; a stored DWORD comes back as 0 or more, so -1 is never a
        // real value.
        return r == 0 ? static_cast<int64_t>(value) : -1;
    }
    // What a finished install leaves in the folder: the client, the recorded version and folder, no staging folder;
    // the client started from its folder, at medium integrity from Windows 6 on; the language remembered.
    static void expectInstalled(const TestHost& host, const Outcome& run, const std::u16string& folder,
                                bool medium = true) {
        // Each check is EXPECT, not ASSERT, so one failed row still reports every other
        // difference.
        EXPECT_TRUE(host.exists(folder + u"\\Client\\D4Uzidiv.exe")) << run.transcript;
        EXPECT_FALSE(host.exists(folder + u"\\Install\\3.3.6(OBR3363)"));
        EXPECT_EQ(machineString(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
        std::string client = started(run, "D4Uzidiv.exe");
        EXPECT_NE(client, "") << run.journal;
        // The start line of the client must name medium exactly when medium is true; the Windows
        // 5.1 row passes false.
        EXPECT_EQ(client.find("medium") != std::string::npos, medium) << client;
        // Both the firewall exception and the CACLS call are looked for anywhere in the journal,
        // not on the client's start line.
        EXPECT_NE(run.journal.find("netsh.exe firewall add allowedprogram"), std::string::npos);
        EXPECT_NE(run.journal.find("CACLS.exe"), std::string::npos);
        EXPECT_EQ(language(), 0);
    }

    // Counts matching lines rather than occurrences: a line containing the text twice counts once.
    static int count(const Outcome& run, const std::string& text) {
        int n = 0;
        for (const std::string& line : run.lines)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
};

// An alert's answer: its caption, heading and message (script escapes such as \r\n kept), then OK.
std::string alert(const std::string& heading, const std::string& message) {
    // Only double quotes are escaped; backslashes pass unchanged, so a message written as "\\r\\n"
    // in C++ reaches the script as \r\n and the script reader turns it into a line break.
    auto quoted = [](const std::string& text) {
        std::string q = "\"";
        for (char c : text) q += c == '"' ? std::string("\\\"") : std::string(1, c);
        return q + "\"";
    };
    // Control 100 holds the heading, 101 the message and 103 is the button clicked; e.g.
    // alert("A", "B") yields dialog oBRI, expect 100 "A", expect 101 "B", click 103.
    return "dialog oBRI\nexpect 100 " + quoted(heading) + "\nexpect 101 " + quoted(message) + "\nclick 103\n";
}

const std::string kWelcomeNext = "dialog oBRI\nexpect 1008 Welcome to the oBRI Setup Wizard\nclick 1\n";
const std::string kFolderNext = "dialog oBRI\nexpect 1008 Select Installation Folder\nclick 1\n";
const std::string kConfirmNext = "dialog oBRI\nexpect 1008 Confirm Installation\nclick 1\n";
// No click here: the progress page moves on by itself, and the next section waits for the
// completion page.
const std::string kProgress = "dialog oBRI\nexpect 1008 Installing oBRI\n";
const std::string kComplete = "dialog oBRI\nexpect 1008 Installation Complete\nclick 1\n";
// The usual tail from the confirmation page to the closed completion page; rows prepend the pages
// they answer in their own way.
const std::string kToTheEnd = kConfirmNext + kProgress + kComplete;
// The uninstaller's dialogs when the installer starts it: confirmed, then closed at the end.
const std::string kUninstallerConfirmed =
    "program Uninstall\ndialog Uninstall oBRI\nclick 1\ndialog Setup\ndialog oBRI\ndialog oBRI\nclick 1\n"
    "program Install\n";

TEST_F(InstallFlowScenario, FreshInstallRunsThePagesAndThePrerequisites) {
    // The .NET package runs on 6.1 and 5.1 but not on 6.2; only 5.1 leaves the policy pair at
    // -1,-1 and starts the client without medium integrity.
    struct Row {
        const char* windows;
        bool dotnet;                         // the .NET Framework installer runs
        std::pair<int64_t, int64_t> policy;  // after the run
        bool medium;                         // the client starts at medium integrity
    };
    const Row rows[] = {{"6.1", true, {0, 0}, true}, {"6.2", false, {0, 0}, true}, {"5.1", true, {-1, -1}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.windows);
        TestHost host(options(row.windows));
        // The straight path through all pages with the default folder C:\oBRI.
        Outcome run = install(host, kLanguage + kWelcomeNext + kFolderNext + kToTheEnd);
        EXPECT_EQ(run.status, 0) << run.transcript;
        // Only one operation is offered: its radio button and the label are hidden.
        EXPECT_TRUE(has(run, "2059 radio \"Install\" at 20,140 200x15 checked hidden")) << run.transcript;
        EXPECT_TRUE(has(run, "2058 text \"Choose setup operation.\" at 20,120 380x15 hidden"));
        // Doubled backslashes because the transcript quotes the edit's text with the script's
        // escaping.
        EXPECT_TRUE(has(run, "1001 edit \"C:\\\\oBRI\""));
        EXPECT_TRUE(has(run, "1003 button \"Disk Usage...\" at 399,202 89x23 hidden"));
        EXPECT_TRUE(has(run, "draw \"InstallMessage\" \"Checking Prerequisites\""));
        // A new text keeps the dots the box had drawn before.
        EXPECT_EQ(has(run, "Installing .NET Framework"), row.dotnet);
        // The journal must name dotnetfx.exe exactly on the rows where the transcript shows the
        // .NET status text.
        EXPECT_EQ(run.journal.find("dotnetfx.exe") != std::string::npos, row.dotnet) << run.journal;
        EXPECT_TRUE(has(run, "window \"InstallMessage\" hidden"));
        // The completion page: Close only.
        EXPECT_TRUE(has(run, "2 button \"Cancel\" at 207,348 89x24 disabled"));
        EXPECT_TRUE(has(run, "1 button \"Close\""));
        expectInstalled(host, run, u"C:\\oBRI", row.medium);
        // Checked after the run: on 6.1 and 6.2 the pair reads 0,0, on 5.1 -1,-1.
        EXPECT_EQ(vantu::test::elevationPolicy(), row.policy);
        // The migration found no old configuration: only the profile folder is made.
        EXPECT_TRUE(host.exists(kProfile));
        EXPECT_FALSE(host.exists(kSetupFile));
    }
}

TEST_F(InstallFlowScenario, OlderVersionAsksWhetherToUpgrade) {
    // The upgrade question is identified by its heading (100) and message (101); each row adds its
    // own answer after it.
    const std::string question =
        "dialog oBRI\nexpect 100 Do you want to upgrade this product?\n"
        "expect 101 A lower version of this product is already installed.\n";
    struct Row {
        const char* name;
        bool path;
        std::string answer;  // to the question and what follows
        bool goesOn;
    };
    // The "ok" row also checks that the folder page shows the recorded C:\oBRI; the other rows end
    // the run at the question or at the alert that follows it.
    const Row rows[] = {
        {"ok", true,
         question + "click 103\n" + kWelcomeNext + "dialog oBRI\nexpect 1001 C:\\oBRI\nclick 1\n" + kToTheEnd, true},
        {"cancel", true, question + "click 104\n", false},
        {"escape", true, question + "escape\n", false},
        {"close box", true, question + "close\n", false},
        {"ok without Path", false,
         question + "click 103\n" +
             alert("Program dagmaged!", "Remove the existing version of this product and reinstall."),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost host(options("6.1"));
        // One build older than the installer's, so the question is asked; row.path decides whether
        // the recorded folder exists.
        installed(u"OBR_3.3.6(3362)", row.path);
        writeOldConfig(host);
        // Snapshot after seeding, so a stopped run must leave the registry exactly as the row set
        // it up.
        std::string before = registry(host);
        Outcome run = install(host, kLanguage + row.answer);
        EXPECT_EQ(run.status, 0) << run.transcript;
        // Opening dialog 137 is taken as the sign the wizard went on past the question.
        EXPECT_EQ(has(run, "open \"oBRI\" dialog 137"), row.goesOn) << run.transcript;
        // The upgrade turns the old configuration into a setup file; a stopped one leaves it.
        EXPECT_EQ(host.exists(kOldConfig), !row.goesOn);
        // The converted file is recognised by its first four bytes; a missing file counts as no
        // setup file.
        EXPECT_EQ(isSetupFile(host), row.goesOn);
        if (row.goesOn) {
            // Upgrade is the only operation; the folder is the previous one and cannot be changed.
            EXPECT_TRUE(has(run, "2059 radio \"Upgrade\" at 20,140 200x15 checked hidden")) << run.transcript;
            EXPECT_TRUE(has(run, "1001 edit \"C:\\\\oBRI\" at 14,174 375x20 disabled"));
            EXPECT_TRUE(has(run, "1002 button \"Browse...\" at 399,172 89x23 disabled"));
            expectInstalled(host, run, u"C:\\oBRI");
            continue;
        }
        // A stopped upgrade must leave the registry and the folder untouched and the policy
        // restored.
        EXPECT_EQ(registry(host), before);
        EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install"));
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    }
}

TEST_F(InstallFlowScenario, SameVersionOffersRepairAndRemove) {
    // The welcome page of a same-version run shows Repair (2060) and Remove (2061), which the rows
    // tick.
    const std::string welcome = "dialog oBRI\nexpect 2060 Repair\nexpect 2061 Remove\n";
    struct Row {
        const char* name;
        bool path, programTypes;
        std::string script;
        std::function<void(const TestHost&, const Outcome&)> check;
    };
    const Row rows[] = {
        {"repair", true, true, welcome + "tick 2060\nclick 1\n" + kToTheEnd,
         [](const TestHost& host, const Outcome& run) {
             EXPECT_FALSE(has(run, "dialog 131")) << run.transcript;
             EXPECT_FALSE(has(run, "InstallMessage"));
             EXPECT_EQ(run.journal.find("dotnetfx"), std::string::npos);
             EXPECT_EQ(run.trace.find("the database check"), std::string::npos);
             // No migration in a repair.
             EXPECT_TRUE(host.exists(kOldConfig));
             EXPECT_FALSE(host.exists(kSetupFile));
             expectInstalled(host, run, u"C:\\oBRI");
         }},
        {"remove", true, true, welcome + "tick 2061\nclick 1\n" + kUninstallerConfirmed,
         [](const TestHost& host, const Outcome& run) {
             EXPECT_EQ(count(run, "open \"oBRI\" dialog 137"), 1) << run.transcript;
             // The journal records the command with doubled backslashes, then a tab, the working
             // folder C:\Setup, another tab and 0.
             EXPECT_NE(run.journal.find("\"C:\\\\Setup\\\\bin\\\\Uninstall.exe\"\tC:\\\\Setup\t0\t"), std::string::npos)
                 << run.journal;
             EXPECT_NE(run.journal.find("wait\t"), std::string::npos);
             EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install"));
         }},
        // An uninstaller that cannot show its dialogs ends with a failure, which the installer passes on.
        {"remove, the uninstaller fails", true, true,
         welcome + "tick 2061\nclick 1\n" +
             alert("Retrieving current directory information failed.",
                   "Execute \"\\\\bin\\\\Uninstall.exe\" to uninstall manually.") +
             "program Uninstall\ndialog No such dialog\n",
         [](const TestHost&, const Outcome& run) {
             EXPECT_NE(run.journal.find("Uninstall.exe"), std::string::npos) << run.journal;
             EXPECT_EQ(machineString(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
         }},
        {"remove without ProgramTypes", true, false, welcome + "tick 2061\nclick 1\n",
         [](const TestHost&, const Outcome& run) {
             // Without ProgramTypes nothing starts the uninstaller and only two dialogs open in
             // the whole run.
             EXPECT_EQ(run.journal.find("Uninstall.exe"), std::string::npos) << run.journal;
             EXPECT_EQ(count(run, "open "), 2) << run.transcript;
         }},
        {"repair without Path", false, true,
         welcome + "tick 2060\nclick 1\n" + kConfirmNext +
             alert("Program dagmaged!", "Remove the existing version of this product and reinstall."),
         [](const TestHost& host, const Outcome&) {
             EXPECT_FALSE(host.exists(u"C:\\Install"));
             EXPECT_FALSE(host.exists(u"C:\\oBRI"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost host(options("6.1"));
        installed(u"OBR_3.3.6(3363)", row.path, row.programTypes);
        // Only the repair row has an old configuration, so its check can show that a repair leaves
        // that file and makes no setup file.
        if (std::string(row.name) == "repair") writeOldConfig(host);
        // Only the installer answers these lines: the uninstaller has sections of its own.
        Outcome run = install(host, "program Install\n" + kLanguage + row.script);
        EXPECT_EQ(run.status, 0) << run.transcript;
        row.check(host, run);
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    }
}

TEST_F(InstallFlowScenario, RefusalsBeforeTheWizard) {
    // The escaped \r\n inside the message stays as a script escape through alert().
    const std::string otherProduct =
        alert("Another product is already installed.",
              "Installation of this version cannot continue.\\r\\nRemove the existing version of this product first.");
    struct Row {
        const char* name;
        std::function<void()> setUp;
        std::string script;
    };
    // Each row seeds one registry value that blocks the install; all but the newer-version row
    // share the other-product alert.
    const Row rows[] = {
        {"newer", [] { installed(u"OBR_3.3.6(3364)"); },
         alert("A higher version of the product is already installed.",
               "Installation of this version cannot continue.\\r\\nRemove the existing version of this product "
               "first.")},
        {"JorundPrograms",
         [] { setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"JorundProgramsVersion", u"JRP_1.0.0(1)"); },
         otherProduct},
        {"BrevinService",
         [] { setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"BrevinServiceVersion", u"BRS_1.0.0(1)"); },
         otherProduct},
        {"Tiwane", [] { setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"TiwaneVersion", u"TWN_1.0.0(1)"); },
         otherProduct},
        {"Vantu", [] { setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"VantuVersion", u"VNT_1.0.0(1)"); },
         otherProduct},
        // The older record names no package: the family packages are asked first and find it.
        {"VERSION only", [] { setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"VERSION", u"1.0.0"); }, otherProduct},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost host(options("6.1"));
        // Seeding happens before the registry snapshot, so the comparison shows the refusal itself
        // writes nothing.
        row.setUp();
        std::string before = registry(host);
        Outcome run = install(host, kLanguage + row.script);
        EXPECT_EQ(run.status, 0) << run.transcript;
        // Two opened dialogs: the language selector and the refusal alert, so no wizard page is
        // reached.
        EXPECT_EQ(count(run, "open "), 2) << run.transcript;
        EXPECT_EQ(registry(host), before);
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    }
}

TEST_F(InstallFlowScenario, PathOnlyLocksTheFolderWithoutAsking) {
    TestHost host(options("6.1"));
    // A recorded folder without any version: no upgrade question, but the folder page shows D:\Old
    // and disables it.
    setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", u"D:\\Old");
    // Cancel (2) on the folder page ends the run once the locked folder has been seen.
    Outcome run = install(host, kLanguage + kWelcomeNext + "dialog oBRI\nexpect 1001 D:\\Old\nclick 2\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_FALSE(has(run, "Do you want to upgrade"));
    EXPECT_TRUE(has(run, "1001 edit \"D:\\\\Old\" at 14,174 375x20 disabled")) << run.transcript;
}

TEST_F(InstallFlowScenario, FolderPageChecksTheFolderAndTheSpace) {
    // The space alert names 512MB; the two drives below are set to that exact figure and one byte
    // more.
    const std::string refusedSpace = alert("Not enough space to install.", "512MB of disk space is required.");
    // The message "*" is a wildcard: its expect line is removed from the script further down, so
    // any message passes.
    const std::string refusedName =
        alert("The folder name is too long or contains characters that are not allowed (\" < > | ? *).", "*");
    struct Row {
        const char* folder;
        std::string refusal;  // empty: accepted
        std::u16string staging;
    };
    // Three characters of "D:\" plus 200, 203 in all, which the folder check refuses as too long.
    const std::string longFolder = "D:\\" + std::string(200, 'x');
    // Accepted entries are normalised: surrounding spaces trimmed, the drive letter upper-cased,
    // trailing backslashes dropped and "D:Data" read as D:\Data; "Data" gets the space refusal,
    // like C:\oBRI.
    const Row rows[] = {
        {"C:\\oBRI", refusedSpace, u""}, {"D:\\Data", "", u"D:\\Data"},
        {" d:\\x\\\\ ", "", u"D:\\x"},   {"D:Data", "", u"D:\\Data"},
        {"Data", refusedSpace, u""},     {"D:\\a<b", refusedName, u""},
        {"D:\\a|b", refusedName, u""},   {longFolder.c_str(), refusedName, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        vantu::host::HostOptions o = options("6.2");
        o.extraDrives = {{'D', "fixed"}};
        TestHost host(o);
        // C has exactly 536870912 bytes free and is refused, D one byte more and is accepted, so
        // the free space must exceed that figure.
        host.setSetting("drives", "C.free", "536870912");
        host.setSetting("drives", "D.free", "536870913");
        std::string quoted;
        // Backslashes are doubled so the quoted type argument survives the script's escaping; e.g.
        // D:\a<b becomes D:\\a<b.
        for (char c : std::string(row.folder)) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
        std::string script = kLanguage + kWelcomeNext + "dialog oBRI\ntype 1001 \"" + quoted + "\"\nclick 1\n";
        if (row.refusal.empty())
            script += kToTheEnd;
        else
            script += row.refusal + "wait\nexpect 1008 Select Installation Folder\nclick 2\n";
        // The refusal's message may be any text: the wildcard line is only for the folder-name alert.
        const std::string anyMessage = "expect 101 \"*\"\n";
        // Only the first copy is removed, and only the folder-name alert contains it; the space
        // alert's message is checked in full.
        size_t any = script.find(anyMessage);
        if (any != std::string::npos) script.erase(any, anyMessage.size());
        Outcome run = install(host, script);
        EXPECT_EQ(run.status, 0) << run.transcript;
        if (row.staging.empty()) {
            // A refused folder leaves no staging folder, no target folder and never reaches the
            // status box.
            EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install"));
            EXPECT_FALSE(host.exists(u"D:\\Data"));
            EXPECT_FALSE(has(run, "InstallMessage"));
        } else {
            // The accepted folder must hold the whole install, as the default one does in other
            // tests.
            expectInstalled(host, run, row.staging);
        }
    }
}

TEST_F(InstallFlowScenario, BackNextAndCancelOnEveryPage) {
    const std::string welcome = "dialog oBRI\nexpect 1008 Welcome to the oBRI Setup Wizard\n";
    const std::string folder = "dialog oBRI\nexpect 1008 Select Installation Folder\n";
    const std::string confirm = "dialog oBRI\nexpect 1008 Confirm Installation\n";
    struct Row {
        const char* name;
        std::string script;
        bool installs;
    };
    // Button 1004 is Back: the first row goes Welcome, Folder, back, Folder, Confirm, back, Folder
    // and then to the end.
    const Row rows[] = {
        {"back and forth",
         welcome + "click 1\n" + folder + "click 1004\n" + welcome + "click 1\n" + folder + "click 1\n" + confirm +
             "click 1004\n" + folder + "click 1\n" + kToTheEnd,
         true},
        {"cancel on welcome", welcome + "click 2\n", false},
        {"escape on welcome", welcome + "escape\n", false},
        {"cancel on folder", welcome + "click 1\n" + folder + "click 2\n", false},
        {"cancel on confirm", welcome + "click 1\n" + folder + "click 1\n" + confirm + "click 2\n", false},
        {"close box on confirm", welcome + "click 1\n" + folder + "click 1\n" + confirm + "close\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost host(options("6.2"));
        // Snapshot before any answer, compared only when the row cancels.
        std::string before = registry(host);
        Outcome run = install(host, kLanguage + row.script);
        EXPECT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"), row.installs) << run.transcript;
        // On 6.2 no row, installed or cancelled, leaves the staging folder behind.
        EXPECT_FALSE(host.exists(kStaging));
        if (!row.installs) {
            EXPECT_EQ(registry(host), before);
        }
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    }
}

TEST_F(InstallFlowScenario, PrerequisiteFailuresStopWithTheirAlert) {
    struct Row {
        const char* name;
        std::function<void(const TestHost&)> setUp;
        std::string alert;
    };
    const Row rows[] = {
        {"archive missing",
         [](const TestHost& host) { std::remove(host.hostPath(u"C:\\Setup\\bin\\EpsaryPrograms.vpk").c_str()); },
         alert("Data unpack failed.", "Unable to unpack EpsaryPrograms.vpk")},
        {"installer missing",
         [](const TestHost& host) {
             std::string readme = host.dir() + "/readme.txt";
             vantu::test::writeTextFile(readme, "no installer here\n");
             // The archive path is rewritten through vpkwrite with a single entry,
             // dotnetfx\readme.txt, so the .NET package has no installer to run; quoting guards
             // the path in the shell, and a nonzero status ends the row's setup.
             std::string command = vantu::test::binaryDir() + "/tools/vpkwrite '" +
                                   host.hostPath(u"C:\\Setup\\bin\\EpsaryPrograms.vpk") +
                                   "' 'dotnetfx\\readme.txt=" + readme + "' >/dev/null";
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         alert("Install .NET Framework failed.", "Install \".NET Framework 2.0\" manually.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost host(options("6.1"));
        row.setUp(host);
        // Both rows stop at the failure alert right after the confirmation page.
        Outcome run = install(host, kLanguage + kWelcomeNext + kFolderNext + kConfirmNext + row.alert);
        EXPECT_EQ(run.status, 0) << run.transcript;
        // The status box is gone before the alert opens.
        size_t hidden = 0, opened = 0;
        for (size_t i = 0; i < run.lines.size(); ++i) {
            if (run.lines[i] == "window \"InstallMessage\" hidden") hidden = i;
            // Lines beginning with open "oBRI" at are taken as the alert opening; wizard pages
            // show as open "oBRI" dialog 137 and do not match.
            if (run.lines[i].rfind("open \"oBRI\" at", 0) == 0) opened = i;
        }
        EXPECT_NE(hidden, 0u) << run.transcript;
        EXPECT_LT(hidden, opened) << run.transcript;
        // A failed prerequisite leaves the staging folder in place.
        EXPECT_TRUE(host.exists(kStaging));
        EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
    }
}

TEST_F(InstallFlowScenario, CompletionPageClosedByItsCloseBoxSkipsThePostInstallStep) {
    TestHost host(options("6.1"));
    // The completion page is closed by its close box instead of Close (1).
    Outcome run = install(host, kLanguage + kWelcomeNext + kFolderNext + kConfirmNext + kProgress +
                                    "dialog oBRI\nexpect 1008 Installation Complete\nclose\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    // Closing by the box skips the step after install: the client is not started, no language is
    // recorded and the staging folder stays.
    EXPECT_EQ(started(run, "D4Uzidiv.exe"), "") << run.journal;
    EXPECT_EQ(language(), -1);
    EXPECT_TRUE(host.exists(kStaging));
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));
}

// A package that asks for a restart (3010, 1641) counts as installed; the completion page then says that the restart
// is needed, and only then.
TEST_F(InstallFlowScenario, CompletionPageSaysWhenARestartIsNeeded) {
    // The empty string is the row without a fault; *code != 0 tells it from the two codes.
    for (const char* code : {"", "3010", "1641"}) {
        SCOPED_TRACE(code);
        TestHost host(options("6.2"));
        // The fault makes the oBRI package return the given code, which still counts as installed.
        if (*code != 0) host.addSetting("faults", "msi_fail", std::string("oBRI ") + code);
        Outcome run = install(host, kLanguage + kWelcomeNext + kFolderNext + kToTheEnd);
        EXPECT_EQ(run.status, 0) << run.transcript;
        // The reboot line must appear exactly for the two codes and never for the plain run.
        EXPECT_EQ(*code != 0, has(run, "Changes will not be effective until the system is rebooted."))
            << run.transcript;
        EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    }
}

// A fresh install by the wizard and then Uninstall: everything the install made goes again, but for what is kept
// on purpose: the product's folder record under SOFTWARE\oBRI, the runtime redistributable the install brought (a
// system component other programs may use), the database catalogue's folder beside the installer, and data that
// the client left in its profile folder (with the folders holding it).
TEST_F(InstallFlowScenario, InstallThenUninstallLeavesOnlyWhatIsKept) {
    // Every file and folder of the host's drives.
    auto tree = [](const TestHost& host) {
        // Paths are relative to the drives folder, e.g. C/oBRI/Client, and sorted so
        // std::set_difference can compare two listings.
        std::vector<std::string> entries;
        const std::filesystem::path drives = host.dir() + "/drives";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drives))
            entries.push_back(entry.path().lexically_relative(drives).string());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // Left behind by every row even when the programs wrote nothing.
    const std::vector<std::string> kept = {"C/Setup/profile", "C/Windows/Installer",
                                           "C/Windows/Installer/{9BE518E6-ECC6-35A9-88E4-87755C07200F}.ipi",
                                           "C/Windows/WinSxS", "C/Windows/WinSxS/msvcr90.dll"};
    struct Row {
        const char* name;
        // Written after the install and before the uninstall, standing for data the programs made
        // while in use.
        std::vector<std::pair<const char16_t*, const char*>> data;  // files the programs left before the removal
        std::vector<std::string> alsoKept;
    };
    const Row rows[] = {
        {"nothing left by the programs", {}, {}},
        {"client data",
         {{u"C:\\oBRI\\Client\\profile\\user.ini", "x"}},
         {"C/oBRI", "C/oBRI/Client", "C/oBRI/Client/profile", "C/oBRI/Client/profile/user.ini"}},
        {"server data",
         {{u"C:\\oBRI\\Server\\profile\\Korvane_SystemLog.db", "x"}},
         {"C/oBRI", "C/oBRI/Server", "C/oBRI/Server/profile", "C/oBRI/Server/profile/Korvane_SystemLog.db"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost host(options("6.1"));
        // The listing is taken before the install so every difference is caused by install and
        // uninstall together.
        const std::vector<std::string> before = tree(host);
        Outcome run = install(host, kLanguage + kWelcomeNext + kFolderNext + kToTheEnd);
        // ASSERT: without a finished install the uninstall check below means nothing.
        ASSERT_EQ(run.status, 0) << run.transcript;
        expectInstalled(host, run, u"C:\\oBRI");
        for (const auto& [path, content] : row.data) host.writeFile(path, content);

        const std::string script = host.dir() + "/uninstall.txt";
        // The uninstaller runs on its own with a script that ends on the success page (1003) and
        // clicks 1.
        vantu::test::writeTextFile(script,
                                   "program Uninstall\ndialog Uninstall oBRI\nclick 1\ndialog Setup\ndialog oBRI\n"
                                   "dialog oBRI\nexpect 1003 oBRI has been successfully removed.\nclick 1\n");
        auto r = vantu::test::runProgram(host.hostPath(u"C:\\Setup\\bin\\Uninstall.exe"),
                                         {{"VANTU_UI", "script:" + script}, {"VANTU_TIME_SCALE", "0.01"}}, 60000);
        ASSERT_EQ(r.status, 0) << r.output << vantu::test::readTextFile(host.dir() + "/transcript.txt");

        std::vector<std::string> left;
        const std::vector<std::string> after = tree(host);
        // What exists now but not before must equal the kept list plus the row's extra entries, in
        // sorted order.
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(left));
        std::vector<std::string> expected = kept;
        expected.insert(expected.end(), row.alsoKept.begin(), row.alsoKept.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        std::vector<std::string> gone;
        // Nothing that existed before the install may be missing afterwards.
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
        EXPECT_EQ(gone, std::vector<std::string>{});

        // The folder record under SOFTWARE\oBRI survives while the one under SOFTWARE\VANTU goes,
        // and the language value goes too.
        EXPECT_EQ(machineString(u"SOFTWARE\\oBRI", u"Path"), std::u16string(u"C:\\oBRI"));
        EXPECT_EQ(machineString(u"SOFTWARE\\VANTU", u"Path"), std::nullopt);
        EXPECT_EQ(language(), -1);
    }
}

}  // namespace
