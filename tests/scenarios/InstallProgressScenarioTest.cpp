// The install itself through the real Install on fresh demo hosts: the progress page's steps, its alerts and
// its Cancel, checked in the transcript and on the host (registry, firewall, services, files, journal).

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/proc/HostProcesses.h"
#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"
#include "platform/win/Registry.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

namespace {

using vantu::test::TestHost;

// The staging folder the install works in: a completed install leaves no trace of it, while a
// rolled-back package failure leaves the package inside it.
constexpr char16_t kStaging[] = u"C:\\oBRI\\Install\\3.3.6(OBR3363)";
// Each page snippet names the dialog it waits for, checks control 1008's text where it has one,
// and then acts; snippets are simply concatenated, so their order must match the order the pages
// open in.
const std::string kLanguage = "dialog Setup Language Selector\nenter\n";
const std::string kWelcomeNext = "dialog oBRI\nexpect 1008 Welcome to the oBRI Setup Wizard\nclick 1\n";
const std::string kFolderNext = "dialog oBRI\nexpect 1008 Select Installation Folder\nclick 1\n";
const std::string kConfirmNext = "dialog oBRI\nexpect 1008 Confirm Installation\nclick 1\n";
// The four pages of a fresh install, up to and including the Confirm page's Next.
const std::string kFresh = kLanguage + kWelcomeNext + kFolderNext + kConfirmNext;
// No action follows this snippet: the progress page closes by itself, so the script only waits for
// it and then goes on to the next page.
const std::string kProgress = "dialog oBRI\nexpect 1008 Installing oBRI\n";
// The page, when an alert follows it: the alert can open before the script has read the page, and actions go to
// the newest dialog, so only its opening is awaited (the status lines prove which page it was).
const std::string kProgressThenAlert = "dialog oBRI\n";
// The completion page, whose button 1 ends the run with result 1.
const std::string kComplete = "dialog oBRI\nexpect 1008 Installation Complete\nclick 1\n";
// The question shown when a product is already installed, answered with button 103.
const std::string kUpgradeQuestion = "dialog oBRI\nexpect 100 Do you want to upgrade this product?\nclick 103\n";

// Builds an alert snippet that checks the heading on control 100 and the message on control 101,
// then presses 103; an empty message, as in the cancel test, expects a blank control 101.
std::string alert(const std::string& heading, const std::string& message) {
    return "dialog oBRI\nexpect 100 " + heading + "\nexpect 101 " + message + "\nclick 103\n";
}

// What one run of Install leaves behind, gathered after it has ended so the tests can check the
// transcript and the journal after the fact.
struct Outcome {
    // Stays -1 until finish fills it in; finish stores -2 when the wait timed out, so a hang is
    // never mistaken for a real exit status.
    int status = -1;
    std::vector<std::string> lines;
    std::string transcript;
    std::string journal;
};

// Each test gets its own TestHost built from options(), so no registry, firewall, service or file
// state carries over from one test to the next.
class InstallProgressScenario : public ::testing::Test {
protected:
    InstallProgressScenario() : host(options()) {}
    // Ends, with status 1, every process the host still lists as running, so programs a test held
    // with hang or delay settings do not outlive it.
    ~InstallProgressScenario() override {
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

    vantu::test::Program start(const std::string& script) const {
        // Every call overwrites the same answers.txt, which is why the tests only start a new
        // Install after the previous one has finished.
        const std::string path = host.dir() + "/answers.txt";
        vantu::test::writeTextFile(path, script);
        // The script reaches Install through VANTU_UI, and a time scale of 0.01 is passed along
        // with it.
        return vantu::test::Program(host.hostPath(u"C:\\Setup\\Install.exe"), {},
                                    {{"VANTU_UI", "script:" + path}, {"VANTU_TIME_SCALE", "0.01"}});
    }

    Outcome finish(vantu::test::Program& program) const {
        // Waits for up to 90 seconds; any exit status, including one caused by a signal, is kept
        // as the program reports it.
        const auto r = program.wait(90000);
        Outcome run;
        run.status = r.timedOut ? -2 : r.status;
        // The parsed lines of Install's transcript, which count and lastStatus search.
        run.lines = vantu::test::transcriptOf(host.dir(), "Install");
        // The file transcript and the program's own output joined together; they serve only as the
        // message printed when an expectation fails.
        run.transcript = vantu::test::readTextFile(host.dir() + "/transcript.txt") + r.output;
        run.journal = vantu::test::readTextFile(host.dir() + "/log/journal.log");
        return run;
    }

    Outcome install(const std::string& script) const {
        auto program = start(script);
        return finish(program);
    }

    // Returns nullopt when either the key or the value is missing, so EXPECT_FALSE on the result
    // checks that nothing was written.
    std::optional<std::u16string> value(const char16_t* key, const char16_t* name) const {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != 0) return std::nullopt;
        WCHAR text[512] = {};
        // One WCHAR is held back so the buffer stays zero-terminated even when the value fills the
        // rest of it.
        DWORD size = sizeof text - sizeof(WCHAR), type = 0;
        const LONG r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(k);
        if (r != 0) return std::nullopt;
        // A DWORD is reported as the marker "dword" rather than as its number, so callers can only
        // check its type.
        if (type == REG_DWORD) return std::u16string(u"dword");
        return std::u16string(text);
    }

    // The installed product's version as one older build recorded it.
    void setOlderVersion() const {
        // An ASSERT inside a void helper returns only from the helper, so the test that called it
        // carries on after a failure here.
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_ALL_ACCESS, &key), 0);
        const std::u16string older = u"OBR_3.3.6(3362)";
        // The size passed includes the terminating zero, so the 15 characters are stored as 32
        // bytes.
        RegSetValueExW(key, u"oBRIVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(older.c_str()),
                       static_cast<DWORD>((older.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }

    // Walks the pages with `pages`, presses the close box once the progress page shows `status`, and expects the
    // install to complete and record the product all the same; then a repair completes.
    void cancelAtAndRepair(const std::string& pages, const std::string& status) {
        // The script waits until status control 1032 shows `status`, presses the close box once,
        // and then expects the completion page rather than a stop alert.
        const Outcome run = install(pages + kProgress + "await 1032 \"" + status + "\"\nclose\n" + kComplete);
        EXPECT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(count(run, "action close"), 1) << run.transcript;
        EXPECT_EQ(count(run, "Installation stopped"), 0) << run.transcript;
        // The version of this build, written even though Cancel was pressed.
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"ProgramTypes"), std::u16string(u"dword"));
        EXPECT_EQ(value(u"SOFTWARE\\oBRI", u"Path"), std::u16string(u"C:\\oBRI"));
        EXPECT_TRUE(service("Bonjour Service"));

        // Releases the hold on the responder so the repair's run is not held up by it.
        host.setSetting("programs", "mDNSResponder.exe.delay", "0");
        // On a second run the page after the language selector is different: box 2060 is ticked
        // and Next is pressed, and then the Confirm page follows.
        const Outcome repair =
            install(kLanguage + "dialog oBRI\ntick 2060\nclick 1\n" + kConfirmNext + kProgress + kComplete);
        EXPECT_EQ(repair.status, 0) << repair.transcript;
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
        // After the repair the firewall holds the same four rules a fresh install makes, not a
        // duplicate set.
        EXPECT_EQ(rules(), 4u);
    }

    // The number of firewall rules in the host's store, compared with 4 after a completed install
    // and with 0 after a rollback.
    size_t rules() const { return vantu::proc::FirewallStore(host.dir()).rules().size(); }
    bool service(const std::string& name) const {
        for (const auto& s : vantu::proc::ServiceStore(host.dir()).all())
            if (vantu::proc::ServiceStore::sameName(s.name, name) && !s.markedForDelete) return true;
        return false;
    }

    static int count(const Outcome& run, const std::string& text) {
        int n = 0;
        // Counts lines, not matches: a line that holds the text twice still adds one.
        for (const auto& line : run.lines) n += line.find(text) != std::string::npos;
        return n;
    }
    // The last status line the page showed.
    static std::string lastStatus(const Outcome& run) {
        std::string last;
        for (const auto& line : run.lines) {
            const size_t at = line.find("1032 text \"");
            // 11 is the length of `1032 text "`, so the substring starts at the status itself. For
            // `change 1032 text "Unpacking packages..." at 5` it yields "Unpacking packages...".
            // Each later match replaces the earlier one, so the last one is returned.
            if (at != std::string::npos) last = line.substr(at + 11, line.find("\" at ", at) - at - 11);
        }
        return last;
    }

    TestHost host;
};

TEST_F(InstallProgressScenario, FreshInstallFollowsEveryStepAndRecordsTheProduct) {
    // The default pages all the way through, with no faults set.
    const Outcome run = install(kFresh + kProgress + kComplete);
    EXPECT_EQ(run.status, 0) << run.transcript;
    std::vector<std::string> steps;
    for (const auto& line : run.lines) {
        // Keeps only the status-text changes and the progress-bar changes, in the order the
        // transcript shows them.
        if (line.find("change 1032 text") != std::string::npos ||
            line.find("change 1013 progress") != std::string::npos)
            steps.push_back(line);
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"Copying previous data...", 14},       {"Unpacking packages...", 28},
        {"Stopping Previous programs...", 42},  {"Installing prerequisite files...", 57},
        {"Installing \\\"oBRI.vpk\\\"...", 71}, {"Initializing program...", 85}};
    size_t at = 0;
    for (const auto& [status, position] : expected) {
        while (at < steps.size() && steps[at].find("\"" + status + "\"") == std::string::npos) ++at;
        ASSERT_LT(at, steps.size()) << status << "\n" << run.transcript;
    }
    int highest = 0;
    for (const auto& line : steps) {
        // Lines without "pos=" (the status-text lines) are skipped; for the others, stoi reads the
        // digits after it and ignores what follows.
        const size_t pos = line.find("pos=");
        if (pos == std::string::npos) continue;
        const int p = std::stoi(line.substr(pos + 4));
        // The bar may stay where it is but must never move back.
        EXPECT_GE(p, highest) << line;
        highest = p;
    }
    EXPECT_EQ(highest, 85);
    EXPECT_EQ(count(run, "close \"oBRI\" result 1"), 5) << run.transcript;  // four pages and the completion page
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
    EXPECT_EQ(value(u"SOFTWARE\\oBRI", u"Path"), std::u16string(u"C:\\oBRI"));
    EXPECT_TRUE(value(u"SOFTWARE\\VANTU", u"oBRIVersion"));
    EXPECT_EQ(rules(), 4u);
    EXPECT_TRUE(service("Bonjour Service"));
    EXPECT_FALSE(service("Y4Service"));
    // A completed install leaves no staging folder behind.
    EXPECT_FALSE(host.exists(kStaging));
}

TEST_F(InstallProgressScenario, FailingPackageShowsOneAlertAndRollsBack) {
    // The host fault makes the oBRI package's installer fail with code 1603.
    host.addSetting("faults", "msi_fail", "oBRI 1603");
    const Outcome run =
        install(kFresh + kProgressThenAlert +
                alert("Install \"oBRI.msi\" failed(1603).", "Please reinstall after rebooting system."));
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(count(run, "open \"oBRI\" at"), 1) << run.transcript;  // the one alert
    // Only the welcome and confirmation pages show the image; the completion page never opens.
    EXPECT_EQ(count(run, "dialog 137"), 2);                          // welcome and confirmation, no completion
    // The alert is the one dialog closed with result 2.
    EXPECT_EQ(count(run, "close \"oBRI\" result 2"), 1);
    EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"oBRIVersion"));
    EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"Path"));
    EXPECT_FALSE(value(u"SOFTWARE\\oBRI", u"Path"));
    // The rollback leaves no firewall rules, no service and no registry values.
    EXPECT_EQ(rules(), 0u);
    EXPECT_FALSE(service("Bonjour Service"));
    const auto log = host.readFile(u"C:\\oBRI\\Install\\oBRI.log");
    // The installer's exit code is written to the log in the install folder.
    EXPECT_TRUE(log && log->find("1603") != std::string::npos);
    EXPECT_TRUE(host.exists(std::u16string(kStaging) + u"\\oBRI\\oBRI.msi"));
}

TEST_F(InstallProgressScenario, FirewallToolMissingReportsEachProgramAndCompletes) {
    // With the firewall tool removed, each program's rule fails on its own; the four alerts must
    // come in this order, after which the install still completes.
    ASSERT_EQ(::unlink(host.hostPath(u"C:\\Windows\\System32\\netsh.exe").c_str()), 0);
    const std::string message = "Retry installation with administration account.";
    const Outcome run = install(kFresh + kProgressThenAlert + alert("File(Y4ConfTool) access error(2).", message) +
                                alert("File(D4Uzidiv) access error(2).", message) +
                                alert("File(KorvaneService) access error(2).", message) +
                                alert("File(DurnelService) access error(2).", message) + kComplete);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"ProgramTypes"), std::u16string(u"dword"));
    EXPECT_EQ(value(u"SOFTWARE\\oBRI", u"Path"), std::u16string(u"C:\\oBRI"));
}

TEST_F(InstallProgressScenario, DamagedArchiveNamesTheTarget) {
    // Replaces the package with a short text, so unpacking it fails.
    host.writeFile(u"C:\\Setup\\bin\\oBRI.vpk", "oKAL Package, cut short");
    const Outcome run =
        install(kFresh + kProgressThenAlert +
                alert("Data unpack failed.", "Unable to unpack data to \"C:\\oBRI\". Package file may damaged."));
    EXPECT_EQ(run.status, 0) << run.transcript;
    // The last status is the unpacking one, which shows the failure happened at that step and not
    // at a later one.
    EXPECT_EQ(lastStatus(run), "Unpacking packages...");
    EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"Path"));
}

TEST_F(InstallProgressScenario, DeniedProductKeyStopsWithThePackageKept) {
    // Only writes under HKLM\SOFTWARE\oBRI are refused.
    host.setSetting("faults", "registry_deny", "HKLM\\SOFTWARE\\oBRI");
    const Outcome run =
        install(kFresh + kProgressThenAlert +
                alert("File(Registry:oBRI:Path) access error(1).", "Retry installation with administration account."));
    EXPECT_EQ(run.status, 0) << run.transcript;
    // The VANTU version value is written before the refused key and is kept; the Path written
    // after it is not.
    EXPECT_TRUE(value(u"SOFTWARE\\VANTU", u"oBRIVersion"));
    EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"Path"));
}

// Cancel while the runtime installer runs: it finishes, nothing after it happens, and the page says so.
TEST_F(InstallProgressScenario, CancelDuringTheRuntimeStepInstallsNoPackage) {
    // The runtime installer does not end on its own, which holds the install at the prerequisite
    // step.
    host.setSetting("programs", "vcredist_x86.exe.hang", "1");
    // The two-second pause lets the progress page reach the runtime step before the close box is
    // pressed; the alert then expects an empty message.
    auto program = start(kFresh + kProgress + "pause 2000\nclose\n" + alert("Installation stopped", ""));
    // The runtime installer ends once the page has been closed.
    const std::string transcript = host.dir() + "/transcript.txt";
    // The installer is ended only after the close has been seen, and with status 0, so the test
    // checks that Cancel waits for it to finish and then goes no further.
    ASSERT_TRUE(vantu::test::waitForText(transcript, "action close", 60000));
    vantu::proc::HostProcesses processes(host.dir());
    for (const auto& r : processes.running())
        if (r.image.find("vcredist_x86.exe") != std::string::npos) processes.terminate(r, 0);
    const Outcome run = finish(program);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(lastStatus(run), "Installing prerequisite files...") << run.transcript;
    EXPECT_EQ(count(run, "100 text \"Installation stopped\""), 1) << run.transcript;
    EXPECT_EQ(count(run, "close \"oBRI\" result 2"), 1);
    // No package step status ever appeared.
    EXPECT_EQ(count(run, "Installing \\\"oBRI.vpk\\\""), 0);
    EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"oBRIVersion"));
    EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"Path"));
}

// Cancel once the installation has begun to change the product (a package step begun, the previous installation's
// programs being stopped): the install runs on to its record, and the next Install's repair completes.
TEST_F(InstallProgressScenario, CancelInThePackageStepFinishesTheRecord) {
    // 400000 holds the responder long enough for the script to see the package status and press
    // close while that step is still running.
    host.setSetting("programs", "mDNSResponder.exe.delay", "400000");
    cancelAtAndRepair(kFresh, "Installing \\\"oBRI.vpk\\\"...");
}

TEST_F(InstallProgressScenario, CancelInAnUpgradesStopStepFinishesTheRecord) {
    // A first, complete install gives the upgrade something to act on; setOlderVersion then makes
    // the recorded version older than this build, so the upgrade question appears.
    ASSERT_EQ(install(kFresh + kProgress + kComplete).status, 0);
    setOlderVersion();
    host.setSetting("programs", "mDNSResponder.exe.delay", "400000");
    cancelAtAndRepair(kLanguage + kUpgradeQuestion + kWelcomeNext + kFolderNext + kConfirmNext,
                      "Stopping Previous programs...");
}

// An upgrade over a running client: the client, a reporter that ignores stop and the responder all end.
TEST_F(InstallProgressScenario, UpgradeEndsTheRunningPrograms) {
    ASSERT_EQ(install(kFresh + kProgress + kComplete).status, 0);
    HKEY key = nullptr;
    // The same older-version write as setOlderVersion.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_ALL_ACCESS, &key), 0);
    const std::u16string older = u"OBR_3.3.6(3362)";
    RegSetValueExW(key, u"oBRIVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(older.c_str()),
                   static_cast<DWORD>((older.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    vantu::proc::HostProcesses processes(host.dir());
    // Checks the host's current process list afresh on each call, so the same lambda works both
    // before and after the upgrade.
    auto running = [&](const std::string& name) {
        for (const auto& r : processes.running())
            if (r.image.find(name) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(running("mDNSResponder.exe"));
    // Both must be running before the upgrade, otherwise the checks that they stop would prove
    // nothing.
    ASSERT_TRUE(running("D4Uzidiv.exe"));  // started by the post-install step
    // Set before the reporter is spawned, so that it ignores the stop request for its whole life.
    host.setSetting("programs", "Y4ProblemReporter.exe.ignore_stop", "1");
    {
        vantu::proc::SpawnRequest request;
        request.file = host.hostPath(u"C:\\oBRI\\Client\\Y4ProblemReporter.exe");
        request.image = "C:\\oBRI\\Client\\Y4ProblemReporter.exe";
        request.argv = {"Y4ProblemReporter.exe"};
        int pid = 0;
        // spawn returns 0 on success; the reporter is then left running for the upgrade to deal
        // with.
        ASSERT_EQ(processes.spawn(request, pid), 0u);
    }
    // The journal's length before the upgrade, so that only the upgrade's own entries are searched
    // below.
    const size_t before = vantu::test::readTextFile(host.dir() + "/log/journal.log").size();
    const std::string question = "dialog oBRI\nexpect 100 Do you want to upgrade this product?\nclick 103\n";
    const Outcome run =
        install(kLanguage + question + kWelcomeNext + kFolderNext + kConfirmNext + kProgress + kComplete);
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string journal = run.journal.substr(before);
    // The commands the upgrade ran, matched against the journal as fragments of the quoted paths
    // plus their arguments.
    for (const char* step : {"Tiwane.exe\" stop", "D4Uzidiv.exe\" /stop", "mDNSResponder.exe\" -remove"})
        EXPECT_NE(journal.find(step), std::string::npos) << step << "\n" << journal;
    // The reporter, which ignored the stop request, is still ended by the upgrade.
    EXPECT_FALSE(running("Y4ProblemReporter.exe"));
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
}

// An upgrade checks the previous installation's databases first: a table newer than this build's catalogue says
// stops the installation with the alert naming the previous folder; a matching one lets it go on.
TEST_F(InstallProgressScenario, UpgradeChecksThePreviousDatabases) {
    // One case: the version stored for TB_SYSTEM_LOG, and whether the upgrade is expected to
    // refuse it.
    struct Row {
        const char* name;
        const char* storedVersion;  // TB_SYSTEM_LOG's row in the previous Korvane_SystemLog.db
        bool refused;
    };
    // Both cases run in order on one host, after one fresh install; each sets the version back to
    // the older one before its own upgrade.
    const Row rows[] = {{"too new", "9, 0, 0, 0", true}, {"matching", "1, 0, 0, 1", false}};
    ASSERT_EQ(install(kFresh + kProgress + kComplete).status, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_ALL_ACCESS, &key), 0);
        const std::u16string older = u"OBR_3.3.6(3362)";
        RegSetValueExW(key, u"oBRIVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(older.c_str()),
                       static_cast<DWORD>((older.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
        // Written with raw SQLite, plain as the catalogue keeps this file.
        host.makeFolder(u"C:\\oBRI\\Server\\profile");
        const std::string file = host.hostPath(u"C:\\oBRI\\Server\\profile\\Korvane_SystemLog.db");
        // Removes the previous case's file, so each case starts from a database holding only its
        // own row.
        std::remove(file.c_str());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        // storedVersion fills the four INT columns, so "9, 0, 0, 0" gives MAJOR 9, MINOR 0 and
        // both reserved columns 0.
        const std::string sql = std::string(
                                    "CREATE TABLE TB_TABLE_VERSION(TABLE_NAME NVARCHAR(128),MAJOR INT NOT NULL "
                                    "DEFAULT(1),MINOR INT NOT NULL DEFAULT(0),RESERVE1 INT DEFAULT(0),RESERVE2 INT "
                                    "DEFAULT(0),DECRIPTION NVARCHAR(256));"
                                    "INSERT INTO TB_TABLE_VERSION VALUES('TB_SYSTEM_LOG', ") +
                                row.storedVersion + ", '');";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
        // The exact bytes before the upgrade, compared afterwards to show the check read the file
        // without changing it.
        const auto bytes = host.readFile(u"C:\\oBRI\\Server\\profile\\Korvane_SystemLog.db");

        const std::string question = "dialog oBRI\nexpect 100 Do you want to upgrade this product?\nclick 103\n";
        const std::string upToCheck = kLanguage + question + kWelcomeNext + kFolderNext + kConfirmNext;
        // The refused case ends at the alert, with no progress page; the other case goes through
        // to the completion page.
        const Outcome run = install(
            row.refused ? upToCheck + alert("The previously installed data is NOT compatible with this product.",
                                            "Please delete or rename the previous data directory(C:\\oBRI) "
                                            "before installation.")
                        : upToCheck + kProgress + kComplete);
        EXPECT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"oBRIVersion"),
                  std::u16string(row.refused ? u"OBR_3.3.6(3362)" : u"OBR_3.3.6(3363)"));
        EXPECT_TRUE(bytes == host.readFile(u"C:\\oBRI\\Server\\profile\\Korvane_SystemLog.db"));
        // No .check file is left beside the database in either case.
        EXPECT_FALSE(host.exists(u"C:\\oBRI\\Server\\profile\\Korvane_SystemLog.db.check"));
        // Building the catalogue made the installer's own profile folder beside it.
        EXPECT_TRUE(host.exists(u"C:\\Setup\\profile"));
    }
}

}  // namespace

namespace {

// How a signal reaches Install, and where.
struct SignalRow {
    // Also used as the test's name, through PrintTo and through the name generator.
    const char* name;
    // The signal the test sends to Install.
    int signal;
    // The host's setting that holds the install at the step, the status the step shows, and whether the product
    // has begun to change by then (the record is then written whole, else nothing of it).
    const char* heldProgram;
    const char* status;
    bool recorded;
};

// Lets gtest print a case by its name rather than by the raw bytes of the struct.
void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }

// The fixture's host and helpers, with one SignalRow for each test.
class InstallSignalScenario : public InstallProgressScenario, public ::testing::WithParamInterface<SignalRow> {};

// A signal is the close box's Cancel with no screen left: before the product changes the install stops, afterwards
// it runs on to its record; no alert and no completion page wait for anyone, the programs it started are not ended,
// and Install then ends by the signal. The next Install completes either way.
TEST_P(InstallSignalScenario, SignalLeavesTheRecordWholeOrAbsent) {
    const SignalRow& row = GetParam();
    const bool runtime = std::string(row.heldProgram) == "vcredist_x86.exe";
    host.setSetting("programs", std::string(row.heldProgram) + (runtime ? ".hang" : ".delay"),
                    runtime ? "1" : "400000");
    // The long pause keeps the script waiting, so the signal, not the script, is what ends the
    // run.
    auto program = start(kFresh + kProgress + "pause 60000\n");
    // The text is matched without its closing quote, so it matches as a prefix of the status line.
    ASSERT_TRUE(vantu::test::waitForText(host.dir() + "/transcript.txt",
                                         std::string("change 1032 text \"") + row.status, 60000));
    vantu::proc::HostProcesses processes(host.dir());
    // A fresh search on each call; it returns the first running process whose image contains the
    // runtime installer's name.
    auto runtimeInstaller = [&]() -> std::optional<vantu::proc::ProcessRecord> {
        for (const auto& r : processes.running())
            if (r.image.find("vcredist_x86.exe") != std::string::npos) return r;
        return std::nullopt;
    };
    // The status line comes just before the runtime installer starts.
    if (runtime) {
        ASSERT_TRUE(vantu::test::waitUntil([&] { return runtimeInstaller().has_value(); }, std::chrono::seconds(60),
                                           std::chrono::milliseconds(20)));
    }
    // Sends the signal to Install only.
    program.kill(row.signal);
    // The trace line shows Install has taken the signal before the test goes on to end the runtime
    // installer.
    ASSERT_TRUE(vantu::test::waitForText(host.dir() + "/log/trace.log", "taken as a Cancel", 60000));
    if (runtime) {
        // The runtime installer was not ended by the signal; the install stops once it has finished.
        const auto running = runtimeInstaller();
        ASSERT_TRUE(running.has_value());
        // Ending the installer with status 0 lets the stopped install finish its runtime step.
        EXPECT_TRUE(processes.terminate(*running, 0));
    }
    const Outcome run = finish(program);
    // Install's status shows it ended by the signal: for SIGINT, signal 2, this is 128 + 2 = 130.
    EXPECT_EQ(run.status, 128 + row.signal) << run.transcript;
    EXPECT_EQ(count(run, "Installation Complete"), 0) << run.transcript;
    EXPECT_EQ(count(run, "Installation stopped"), 0) << run.transcript;
    // No failure is reported anywhere in the transcript.
    EXPECT_EQ(count(run, "FAIL"), 0) << run.transcript;
    if (row.recorded) {
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
        EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"ProgramTypes"), std::u16string(u"dword"));
        EXPECT_EQ(value(u"SOFTWARE\\oBRI", u"Path"), std::u16string(u"C:\\oBRI"));
        EXPECT_TRUE(service("Bonjour Service"));
    } else {
        EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"oBRIVersion"));
        EXPECT_FALSE(value(u"SOFTWARE\\VANTU", u"Path"));
        EXPECT_EQ(count(run, "Installing \\\"oBRI.vpk\\\""), 0) << run.transcript;
    }
    // The elevation policy is back as it was, by Install itself.
    EXPECT_EQ(vantu::test::elevationPolicy(), std::make_pair(int64_t{0}, int64_t{0}));

    host.setSetting("programs", std::string(row.heldProgram) + (runtime ? ".hang" : ".delay"), "0");
    // When the record exists, the next Install shows the repair page, so it needs the
    // tick-and-Next script; otherwise it is a plain fresh install.
    const std::string next =
        row.recorded ? kLanguage + "dialog oBRI\ntick 2060\nclick 1\n" + kConfirmNext + kProgress + kComplete
                     : kFresh + kProgress + kComplete;
    const Outcome again = install(next);
    EXPECT_EQ(again.status, 0) << again.transcript;
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"oBRIVersion"), std::u16string(u"OBR_3.3.6(3363)"));
}

// Three signals during the package step, all of which leave a complete record, and one during the
// runtime step, which leaves none.
INSTANTIATE_TEST_SUITE_P(
    Signals, InstallSignalScenario,
    ::testing::Values(
        SignalRow{"InterruptedInThePackageStep", SIGINT, "mDNSResponder.exe", "Installing \\\"oBRI.vpk\\\"...", true},
        SignalRow{"HungUpInThePackageStep", SIGHUP, "mDNSResponder.exe", "Installing \\\"oBRI.vpk\\\"...", true},
        SignalRow{"TerminatedInThePackageStep", SIGTERM, "mDNSResponder.exe", "Installing \\\"oBRI.vpk\\\"...", true},
        SignalRow{"HungUpInTheRuntimeStep", SIGHUP, "vcredist_x86.exe", "Installing prerequisite files...", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A run ended hard while the runtime installer ran leaves that installer's folder on the drive; the next Install
// removes it (and only folders of that kind of name) and completes.
TEST_F(InstallProgressScenario, NextInstallRemovesTheRuntimeFolderAnEndedRunLeft) {
    host.setSetting("programs", "vcredist_x86.exe.hang", "1");
    // The long pause keeps the script from ending the run, so the SIGKILL below is what ends it.
    auto killed = start(kFresh + kProgress + "pause 60000\n");
    ASSERT_TRUE(vantu::test::waitForText(host.dir() + "/transcript.txt",
                                         "change 1032 text \"Installing prerequisite files...", 60000));
    vantu::proc::HostProcesses processes(host.dir());
    auto runtimeRunning = [&] {
        for (const auto& r : processes.running())
            if (r.image.find("vcredist_x86.exe") != std::string::npos) return true;
        return false;
    };
    // Waits until the installer has actually started, so the folder it uses exists before Install
    // is killed.
    ASSERT_TRUE(vantu::test::waitUntil(runtimeRunning, std::chrono::seconds(60), std::chrono::milliseconds(20)));
    // SIGKILL gives Install no chance to clean up, so the runtime folder is left on the drive.
    killed.kill(SIGKILL);
    // Only collects the killed run; its Outcome is not checked.
    finish(killed);
    // The runtime installer outlives Install and is ended here, so it cannot touch the folder
    // again.
    for (const auto& r : processes.running())
        if (r.image.find("vcredist_x86.exe") != std::string::npos) processes.terminate(r, 0);
    auto runtimeFolders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(host.hostPath(u"C:\\")))
            if (entry.path().filename().string().starts_with("oKAL_temp_xdpr_"))
                names.push_back(entry.path().filename().string());
        return names;
    };
    // Exactly one such folder is there before the next Install runs.
    ASSERT_EQ(runtimeFolders().size(), 1u);
    // Someone's folder of a name the installer does not make.
    host.makeFolder(u"C:\\oKAL_temp_xdpr_keep");

    host.setSetting("programs", "vcredist_x86.exe.hang", "0");
    const Outcome run = install(kFresh + kProgress + kComplete);
    EXPECT_EQ(run.status, 0) << run.transcript;
    // The killed run's folder is gone, while the extra folder with the same prefix is left alone.
    EXPECT_EQ(runtimeFolders(), std::vector<std::string>{"oKAL_temp_xdpr_keep"});
    EXPECT_EQ(value(u"SOFTWARE\\VANTU", u"Path"), std::u16string(u"C:\\oBRI"));
}

}  // namespace
