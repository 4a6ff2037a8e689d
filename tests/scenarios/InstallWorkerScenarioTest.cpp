// The install worker with the demo's real packages, on a host per test: every program type's road (what is
// unpacked and installed, the firewall rules, services and registry record, and the stop step of a second run),
// the failures of the client road, Cancel, an upgrade over running programs and the client checker's message.
// Scenario tests: they start many programs, so the sanitizer runs leave them out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "installer/shared/PackageUtil.h"
#include "installer/worker/InstallWorker.h"
#include "installer/worker/InstallWorkerThread.h"
#include "platform/host/Utf.h"
#include "platform/win/WinUser.h"
#include "tests/support/InstallTestHost.h"
#include "tests/support/WaitUntil.h"

namespace {

using vantu::host::toUtf8;
using vantu::test::InstallTestHost;
using Strings = std::vector<std::string>;

// Records the worker's reports as text.
class Recorder : public Zorv::InstallWorkerListener {
public:
    // Each listener report is appended here as a short word in the order it arrives, so a test can
    // compare the whole sequence at once, e.g. {"copy", "unpack", "stop", "prerequisites",
    // "package", "initializing"} for the client road.
    Strings calls;
    // Holds the names given to onInstallingPackage, converted to UTF-8 and kept in order; they are
    // kept apart from calls so the count of "package" entries and the names can be checked
    // separately.
    Strings packages;
    // Each error becomes "kind text code", e.g. "5 oBRI 1603", so a row of the failure table can
    // list its expected errors as plain strings.
    Strings errors;
    // This is the answer onInstallFailed gives back to the worker; only the "previous data denied,
    // the user goes on" row sets it, and there installStart still returns true after reporting
    // step 6.
    bool answerCopyFailure = false;

    void onCopyingPreviousData() override { calls.push_back("copy"); }
    void onUnpackingPackages() override { calls.push_back("unpack"); }
    void onInstallingPrerequisites() override { calls.push_back("prerequisites"); }
    void onInitializingProgram() override { calls.push_back("initializing"); }
    // Records "failed <step>" before answering, so a test can check both that the failure was
    // reported and that nothing but this call follows it.
    bool onInstallFailed(int step) override {
        calls.push_back("failed " + std::to_string(step));
        return answerCopyFailure;
    }
    void onStoppingPreviousPrograms() override { calls.push_back("stop"); }
    // Pushes a bare "package" to calls and the name to packages, so expectedCalls needs one
    // "package" per installed name without knowing the names.
    void onInstallingPackage(const char16_t* name) override {
        calls.push_back("package");
        packages.push_back(toUtf8(name));
    }
    void onInstallingServices() override { calls.push_back("services"); }
    // A null text is written as "(null)"; the responder case expects exactly "3 (null) 0".
    void onInstallError(int kind, const char16_t* text, int code) override {
        errors.push_back(std::to_string(kind) + " " + (text ? toUtf8(text) : "(null)") + " " + std::to_string(code));
    }
};

// Holds one row per program type: the two inputs given to the worker and packagesToUnpack
// (programType, mask), followed by everything the first run must leave on the host.
struct Road {
    // This is a label for reading the table only; the instantiation names the tests road0 to road5
    // by index.
    const char* what;
    int32_t programType;
    Zorv::ComponentMask mask;
    // This is the exact, ordered result of packagesToUnpack; each name must also leave
    // <staging>\<name>\<name>.msi, e.g. "oBRI" gives kStaging\oBRI\oBRI.msi.
    Strings unpacked;
    // Gives the order of onInstallingPackage reports and, for each name, a "<name>Version" string
    // under SOFTWARE\VANTU; it can differ from unpacked, as in the upgrade server row, which
    // unpacks JorundPrograms but installs only BrevinService.
    Strings installed;
    // Compared by count and case-insensitive membership, so the order of the rules does not
    // matter.
    Strings rules;  // programs under the target folder
    Strings services;
    // Only SOFTWARE\oBRI and SOFTWARE\oKAL are checked, and each must have a Path value exactly
    // when it is named here.
    const char16_t* pathKey;  // besides SOFTWARE\VANTU; null: none
    // This is the expected ProgramTypes DWORD, which is not always programType: the last row
    // installs with 0x200 but expects 2.
    uint32_t programTypes;
    // Each fragment is matched as a substring by inOrder, so other command lines may fall between
    // them.
    Strings stopCommands;  // fragments of the second run's command lines, in order
};

// A function-local static built on the first call; its six rows must match Range(0, 6) in the
// instantiation below.
const std::vector<Road>& roads() {
    static const std::vector<Road> table = {
        {"client product",
         4096,
         0x10000,
         {"oBRI"},
         {"oBRI"},
         {"Client\\Y4ConfTool.exe", "Client\\D4Uzidiv.exe", "Server\\KorvaneService.exe", "Server\\DurnelService.exe"},
         {"Bonjour Service"},
         u"SOFTWARE\\oBRI",
         4096,
         {"Tiwane.exe\" stop", "D4Uzidiv.exe\" /stop", "mDNSResponder.exe\" -remove"}},
        {"product family",
         1,
         0x1,
         {"Vantu"},
         {"Vantu"},
         {"Client\\Y4ConfTool.exe", "Client\\D4Uzidiv.exe", "Server\\KorvaneService.exe", "Server\\TessikService.exe",
          "Server\\DurnelService.exe"},
         {"Bonjour Service", "Y4Service"},
         nullptr,
         1,
         {"Zephran.exe\" stop", "Y4ConfTool.exe\" stop", "Tiwane.exe\" stop", "D4Uzidiv.exe\" /stop",
          "mDNSResponder.exe\" -remove"}},
        {"upgrade server",
         128,
         0x800,
         {"JorundPrograms", "BrevinService"},
         {"BrevinService"},
         {"Server\\Y4UpgradeServerService.exe"},
         {"Y4UpdateServer"},
         nullptr,
         128,
         {"Y4UpgradeManager.exe\" stop", "Y4UpgradeServerService.exe\" stop",
          "Y4UpgradeServerService.exe\" uninstall"}},
        {"agent",
         2048,
         0x8000,
         {"JorundPrograms", "DorvikAgent"},
         {"JorundPrograms", "DorvikAgent"},
         {"Client\\Y4ConfTool.exe", "Client\\Y4UpgradeClient.exe", "Client\\DorvikAgentService.exe",
          "Client\\D4Uzidiv.exe", "Client\\DorvikAgentManager.exe"},
         {"Bonjour Service", "DorvikAgentService"},
         nullptr,
         2048,
         {"DorvikAgentService.exe\" stop", "D4Uzidiv.exe\" /stop", "DorvikAgentService.exe\" uninstall",
          "Tiwane.exe\" stop"}},
        {"server suite",
         2,
         0x209E,
         {"JorundPrograms", "KorvaneService", "Zephran", "TessikService", "DurnelService", "OrvathService",
          "KelsapService", "VantuClient"},
         {"JorundPrograms", "Zephran", "KorvaneService", "TessikService", "DurnelService", "VantuClient",
          "OrvathService", "KelsapService"},
         {"Client\\Y4ConfTool.exe", "Client\\Y4UpgradeClient.exe", "Server\\KorvaneService.exe",
          "Server\\TessikService.exe", "Server\\DurnelService.exe", "Client\\D4Uzidiv.exe", "Server\\OrvathService.exe",
          "Server\\KelsapService.exe"},
         {"Bonjour Service", "Y4Service"},
         u"SOFTWARE\\oKAL",
         2,
         {"Y4ConfTool.exe\" stop", "mDNSResponder.exe\" -remove", "Tiwane.exe\" stop", "D4Uzidiv.exe\" /stop",
          "Zephran.exe\" stop"}},
        {"failover pair recorded as type 2",
         0x200,
         0x88,
         {"JorundPrograms", "OrvathService", "Zephran", "VantuClient"},
         {"JorundPrograms", "Zephran", "VantuClient", "OrvathService"},
         {"Client\\Y4ConfTool.exe", "Client\\Y4UpgradeClient.exe", "Client\\D4Uzidiv.exe", "Server\\OrvathService.exe"},
         {"Bonjour Service", "Y4Service"},
         u"SOFTWARE\\oKAL",
         2,
         {"Y4ConfTool.exe\" stop", "D4Uzidiv.exe\" /stop", "Zephran.exe\" stop"}},
    };
    return table;
}

// Joins the target folder and a relative path with a backslash, e.g. "Client\\Y4ConfTool.exe"
// becomes kTarget + "\\Client\\Y4ConfTool.exe".
std::string target(const std::string& sub) { return toUtf8(InstallTestHost::kTarget) + "\\" + sub; }

// Checks for a whole-string match that ignores ASCII case; the sizes are compared first, so the
// three-iterator std::equal never reads past the end of item.
bool contains(const Strings& all, const std::string& item) {
    return std::any_of(all.begin(), all.end(), [&](const std::string& s) {
        return s.size() == item.size() && std::equal(s.begin(), s.end(), item.begin(), [](char a, char b) {
                   // Casting to unsigned char keeps std::tolower defined for bytes above 127.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

// The fragments appear in this order among the command lines.
bool inOrder(const Strings& lines, const Strings& fragments) {
    // at is the first line still open to search; each fragment must match a line after the one the
    // previous fragment matched. For example, the fragments {"a", "b"} over the lines {"b", "a"}
    // find "a" at 1, set at to 2 and then fail on "b". An empty fragment list gives true.
    size_t at = 0;
    for (const auto& f : fragments) {
        while (at < lines.size() && lines[at].find(f) == std::string::npos) ++at;
        if (at == lines.size()) return false;
        // Stepping past the matched line stops one line from satisfying two fragments.
        ++at;
    }
    return true;
}

// The parameter is an index into roads().
class InstallWorkerRoadTest : public ::testing::TestWithParam<size_t> {};

TEST_P(InstallWorkerRoadTest, InstallsTheRoadAndStopsItOnTheSecondRun) {
    const Road& road = roads()[GetParam()];
    // Each road gets a fresh host, so the rules, services and registry read through h come from
    // this road alone.
    InstallTestHost h;
    Zorv::ProductIdentity identity(0, Zorv::ProductIdentity::kClientEdition);

    // The size is checked before the contents, so a wrong count shows plainly even when the lists
    // are long.
    EXPECT_EQ(Zorv::InstallWorker::packagesToUnpack(road.programType, road.mask).size(), road.unpacked.size());
    Strings unpacked;
    for (const char16_t* p : Zorv::InstallWorker::packagesToUnpack(road.programType, road.mask))
        unpacked.push_back(toUtf8(p));
    EXPECT_EQ(unpacked, road.unpacked);

    // The inner block below destroys the worker before its results are checked and before the
    // second worker is built on the same host.
    Recorder first;
    {
        // An empty previous folder makes this a first installation into kTarget.
        Zorv::InstallWorker worker(u"", InstallTestHost::kTarget, road.programType, road.mask,
                                   InstallTestHost::kStaging, identity);
        worker.setListener(&first);
        ASSERT_TRUE(worker.installStart()) << ::testing::PrintToString(first.errors);
    }
    EXPECT_TRUE(first.errors.empty()) << ::testing::PrintToString(first.errors);
    EXPECT_EQ(first.packages, road.installed);
    for (const auto& p : road.unpacked)
        EXPECT_TRUE(h.host().exists(std::u16string(InstallTestHost::kStaging) + u"\\" + vantu::host::fromUtf8(p) +
                                    u"\\" + vantu::host::fromUtf8(p) + u".msi"))
            << p;
    for (const auto& p : road.installed)
        EXPECT_TRUE(h.machineString(u"SOFTWARE\\VANTU", vantu::host::fromUtf8(p + "Version").c_str())) << p;

    // Equal counts together with per-item contains prove the same set of programs, ignoring case
    // and order, as long as no entry repeats.
    Strings expectedRules;
    for (const auto& r : road.rules) expectedRules.push_back(target(r));
    const Strings rules = h.firewallPrograms();
    EXPECT_EQ(rules.size(), expectedRules.size()) << ::testing::PrintToString(rules);
    for (const auto& r : expectedRules) EXPECT_TRUE(contains(rules, r)) << r;
    const Strings services = h.services();
    EXPECT_EQ(services.size(), road.services.size()) << ::testing::PrintToString(services);
    for (const auto& s : road.services) EXPECT_TRUE(contains(services, s)) << s;

    // SOFTWARE\VANTU Path is kTarget on every road, whatever pathKey says.
    EXPECT_EQ(h.machineString(u"SOFTWARE\\VANTU", u"Path"), std::u16string(InstallTestHost::kTarget));
    for (const char16_t* key : {u"SOFTWARE\\oBRI", u"SOFTWARE\\oKAL"}) {
        // For example, the client product row wants a Path under SOFTWARE\oBRI and none under
        // SOFTWARE\oKAL.
        const bool wanted = road.pathKey && std::u16string(road.pathKey) == key;
        EXPECT_EQ(h.machineString(key, u"Path").has_value(), wanted) << toUtf8(key);
    }
    EXPECT_EQ(h.machineDword(u"SOFTWARE\\VANTU", u"ProgramTypes"), road.programTypes);
    // The calls are a fixed prefix, one "package" per installed name, "services" only on roads
    // whose services include Y4Service (the product family, server suite and failover pair rows),
    // then "initializing".
    Strings expectedCalls = {"copy", "unpack", "stop", "prerequisites"};
    for (size_t i = 0; i < road.installed.size(); ++i) expectedCalls.push_back("package");
    if (contains(road.services, "Y4Service")) expectedCalls.push_back("services");
    expectedCalls.push_back("initializing");
    EXPECT_EQ(first.calls, expectedCalls);

    // Again over it: the stop step of the road ends the previous installation first.
    const size_t before = h.commandLines().size();
    Recorder second;
    {
        // Giving kTarget as the previous folder makes this an installation over the first run in
        // place.
        Zorv::InstallWorker worker(InstallTestHost::kTarget, InstallTestHost::kTarget, road.programType, road.mask,
                                   InstallTestHost::kStaging, identity);
        worker.setListener(&second);
        ASSERT_TRUE(worker.installStart()) << ::testing::PrintToString(second.errors);
    }
    EXPECT_TRUE(second.errors.empty()) << ::testing::PrintToString(second.errors);
    const Strings lines = h.commandLinesFrom(before);
    EXPECT_TRUE(inOrder(lines, road.stopCommands)) << ::testing::PrintToString(lines);
    // The record written by the first run must still hold after the stop step and the reinstall.
    EXPECT_EQ(h.machineDword(u"SOFTWARE\\VANTU", u"ProgramTypes"), road.programTypes);
    for (const auto& p : road.installed)
        EXPECT_TRUE(h.machineString(u"SOFTWARE\\VANTU", vantu::host::fromUtf8(p + "Version").c_str())) << p;
}

// Range(0, 6) must stay equal to the number of rows in roads().
INSTANTIATE_TEST_SUITE_P(Roads, InstallWorkerRoadTest, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "road" + std::to_string(info.param);
                         });

}  // namespace

namespace {

// The client road's failures, one row each, on a host per row.
struct FailureCase {
    // Every row runs the client road (4096, 0x10000) with kPrevious as the previous folder, on a
    // host of its own.
    const char* what;
    // Runs before the worker is built, to plant faults or earlier state on the row's host.
    std::function<void(InstallTestHost&)> setup;
    bool answerCopyFailure;
    // This is the expected result of installStart; it also decides whether "initializing" must
    // appear among the calls.
    bool result;
    Strings errors;
    // When set, exactly one call starting with "failed" is expected and it must be this one; when
    // null, there must be none.
    const char* failedStep;  // the worker's own failure report, or null
    std::function<void(InstallTestHost&, const Recorder&)> check;
};

// This previous folder is shared by every failure row; previousProfile writes under it and the
// responder row records it as the old Path.
const char16_t* kPrevious = u"C:\\Old";

// Writes a profile under the previous folder and denies access to it, so copying the previous data
// fails; the two "previous data denied" rows differ only in the listener's answer.
void previousProfile(InstallTestHost& h) {
    h.host().writeFile(u"C:\\Old\\Client\\profile\\setup.dat", "settings");
    h.host().setSetting("faults", "path_deny", "C:\\Old\\Client\\profile\\setup.dat");
}

bool hasValue(InstallTestHost& h, const char16_t* key, const char16_t* name) {
    return h.machineString(key, name).has_value();
}

TEST(InstallWorkerFailureTest, EveryFailureIsReportedOnceAndLeavesWhatItSays) {
    // Captured by reference in the check lambdas, which run inside the loop below while this
    // string is alive.
    const std::u16string target = InstallTestHost::kTarget;
    const std::vector<FailureCase> cases = {
        {"package fails and is rolled back",
         [](InstallTestHost& h) { h.host().addSetting("faults", "msi_fail", "oBRI 1603"); },
         false,
         false,
         {"5 oBRI 1603"},
         nullptr,
         [&](InstallTestHost& h, const Recorder&) {
             // After the 1603 failure nothing of the package is recorded, while its log in the
             // target's Install folder and the staged MSI remain.
             EXPECT_FALSE(hasValue(h, u"SOFTWARE\\VANTU", u"oBRIVersion"));
             EXPECT_FALSE(hasValue(h, u"SOFTWARE\\VANTU", u"Path"));
             EXPECT_TRUE(h.firewallPrograms().empty());
             EXPECT_FALSE(contains(h.services(), "Bonjour Service"));
             const auto log = h.host().readFile(target + u"\\Install\\oBRI.log");
             EXPECT_TRUE(log && log->find("1603") != std::string::npos);
             EXPECT_TRUE(h.host().exists(std::u16string(InstallTestHost::kStaging) + u"\\oBRI\\oBRI.msi"));
         }},
        {"restart needed counts as installed",
         [](InstallTestHost& h) { h.host().addSetting("faults", "msi_fail", "oBRI 3010"); },
         false,
         true,
         {},
         nullptr,
         [&](InstallTestHost& h, const Recorder&) {
             // An MSI result of 3010 counts as installed: the version and the product Path are
             // written, and the code appears only in the trace.
             EXPECT_TRUE(hasValue(h, u"SOFTWARE\\VANTU", u"oBRIVersion"));
             EXPECT_EQ(h.machineString(u"SOFTWARE\\oBRI", u"Path"), target);
             EXPECT_NE(h.host().trace().find("3010"), std::string::npos);
         }},
        {"firewall tool missing: four reports, the install goes on",
         [](InstallTestHost& h) { ::unlink(h.host().hostPath(u"C:\\Windows\\System32\\netsh.exe").c_str()); },
         false,
         true,
         {"1 Y4ConfTool 2", "1 D4Uzidiv 2", "1 KorvaneService 2", "1 DurnelService 2"},
         nullptr,
         [&](InstallTestHost& h, const Recorder&) {
             // With netsh gone, each of the four rule programs gives one error (kind 1, code 2),
             // yet the registry record and ProgramTypes are still written.
             EXPECT_EQ(h.machineString(u"SOFTWARE\\VANTU", u"Path"), target);
             EXPECT_EQ(h.machineString(u"SOFTWARE\\oBRI", u"Path"), target);
             EXPECT_EQ(h.machineDword(u"SOFTWARE\\VANTU", u"ProgramTypes"), 4096u);
         }},
        {"registry key denied: package kept",
         [](InstallTestHost& h) { h.host().setSetting("faults", "registry_deny", "HKLM\\SOFTWARE\\oBRI"); },
         false,
         false,
         {"1 Registry:oBRI:Path 1"},
         nullptr,
         [&](InstallTestHost& h, const Recorder&) {
             // A denied product key leaves the package's version in place but no SOFTWARE\VANTU
             // Path, and installStart returns false.
             EXPECT_TRUE(hasValue(h, u"SOFTWARE\\VANTU", u"oBRIVersion"));
             EXPECT_FALSE(hasValue(h, u"SOFTWARE\\VANTU", u"Path"));
         }},
        {"damaged archive",
         [](InstallTestHost& h) { h.host().writeFile(u"C:\\Setup\\bin\\oBRI.vpk", "oKAL Package, but no more"); },
         false,
         false,
         {},
         "failed 7",
         [&](InstallTestHost& h, const Recorder& r) {
             // The worker's step-7 report is its last call; no Path is written after it.
             EXPECT_EQ(r.calls.back(), "failed 7");
             EXPECT_FALSE(hasValue(h, u"SOFTWARE\\VANTU", u"Path"));
         }},
        {"staging folder missing",
         [](InstallTestHost& h) { ::rmdir(h.host().hostPath(InstallTestHost::kStaging).c_str()); },
         false,
         false,
         {},
         "failed 1",
         nullptr},
        {"previous data denied, the user goes on",
         previousProfile,
         true,
         true,
         {},
         "failed 6",
         [&](InstallTestHost& h, const Recorder&) { EXPECT_EQ(h.machineString(u"SOFTWARE\\VANTU", u"Path"), target); }},
        {"previous data denied, the user stops",
         previousProfile,
         false,
         false,
         {},
         "failed 6",
         [&](InstallTestHost& h, const Recorder& r) {
             // When the user stops at step 6, nothing follows the report and no oBRI folder is
             // left in staging.
             EXPECT_EQ(r.calls.back(), "failed 6");
             EXPECT_FALSE(h.host().exists(std::u16string(InstallTestHost::kStaging) + u"\\oBRI"));
         }},
        {"Apple's responder runs but the product's copy is gone",
         [](InstallTestHost& h) {
             // A responder from another folder is started and an earlier installation is recorded
             // at kPrevious; the worker reports kind 3 with no text and leaves that Path
             // untouched.
             h.putProgram(u"C:\\Apple\\mDNSResponder.exe");
             WCHAR command[] = u"C:\\Apple\\mDNSResponder.exe";
             Zorv::runProcess(command, nullptr, 0, 2, 0);
             Zorv::writeRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", kPrevious);
             Zorv::writeRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"oBRIVersion", u"OBR_3.3.5(3350)");
         },
         false,
         false,
         {"3 (null) 0"},
         nullptr,
         [&](InstallTestHost& h, const Recorder&) {
             EXPECT_EQ(h.machineString(u"SOFTWARE\\VANTU", u"Path"), std::u16string(kPrevious));
         }},
        {"types of other installations are kept",
         [](InstallTestHost&) {
             // With 0x3 already recorded, the client road adds its own bit: 0x3 | 0x1000 (4096)
             // gives 0x1003.
             Zorv::writeRegistryDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"ProgramTypes", 0x3);
         },
         false,
         true,
         {},
         nullptr,
         [&](InstallTestHost& h, const Recorder&) {
             EXPECT_EQ(h.machineDword(u"SOFTWARE\\VANTU", u"ProgramTypes"), 0x1003u);
         }},
    };
    // Each row builds a fresh host, so faults and registry values never carry over between rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallTestHost h;
        c.setup(h);
        Recorder r;
        // Set before installStart, because the worker asks for the answer while it runs.
        r.answerCopyFailure = c.answerCopyFailure;
        Zorv::InstallWorker worker(kPrevious, InstallTestHost::kTarget, 4096, 0x10000, InstallTestHost::kStaging,
                                   Zorv::ProductIdentity(0, Zorv::ProductIdentity::kClientEdition));
        worker.setListener(&r);
        EXPECT_EQ(worker.installStart(), c.result);
        EXPECT_EQ(r.errors, c.errors);
        int failures = 0;
        // Adding the bool counts every call that starts with "failed", by 0 or 1 each.
        for (const auto& call : r.calls) failures += call.rfind("failed", 0) == 0;
        EXPECT_EQ(failures, c.failedStep ? 1 : 0);
        if (c.failedStep) {
            EXPECT_TRUE(contains(r.calls, c.failedStep));
        }
        // "initializing" appears exactly on the rows whose expected result is true.
        EXPECT_EQ(contains(r.calls, "initializing"), c.result);
        if (c.check) c.check(h, r);
    }
}

// The profiles of the previous folder are copied, a server profile alone as well; none without a previous folder
// or into the same folder written another way.
TEST(InstallWorkerCopyTest, ProfilesOfThePreviousFolderOnly) {
    struct Case {
        const char16_t* previous;
        bool clientCopied;
        bool serverCopied;
    };
    // clientCopied is false in every row, since the stray file lies under C:\Client, outside every
    // previous folder.
    const Case cases[] = {{u"C:\\Old", false, true}, {u"", false, false}, {u"c:/program files/vantu/", false, false}};
    for (const auto& c : cases) {
        InstallTestHost h;
        // A server profile under the previous folder, a stray file elsewhere, and a file already
        // in the target that must survive every case.
        h.host().writeFile(u"C:\\Old\\Server\\profile\\setup.dat", "server");
        h.host().writeFile(u"C:\\Client\\profile\\stray.dat", "not a profile of the product");
        h.host().writeFile(std::u16string(InstallTestHost::kTarget) + u"\\Server\\profile\\own.dat", "own");
        Recorder r;
        Zorv::InstallWorker worker(c.previous, InstallTestHost::kTarget, 4096, 0x10000, InstallTestHost::kStaging,
                                   Zorv::ProductIdentity(0, Zorv::ProductIdentity::kClientEdition));
        worker.setListener(&r);
        EXPECT_TRUE(worker.installStart()) << toUtf8(c.previous);
        const std::u16string target = InstallTestHost::kTarget;
        EXPECT_EQ(h.host().exists(target + u"\\Client\\profile\\stray.dat"), c.clientCopied) << toUtf8(c.previous);
        EXPECT_EQ(h.host().exists(target + u"\\Server\\profile\\setup.dat"), c.serverCopied) << toUtf8(c.previous);
        // The target's own profile file is never removed or overwritten away, whatever the
        // previous folder is.
        EXPECT_TRUE(h.host().exists(target + u"\\Server\\profile\\own.dat"));
    }
}

// Cancel during the runtime step: the runtime installer finishes, nothing after it runs.
TEST(InstallWorkerStopTest, StopDuringTheRuntimeStepEndsBeforeThePackage) {
    InstallTestHost h;
    // Steers the runtime installer with a delay, so the stop request arrives while it is still
    // running.
    h.steer("vcredist_x86.exe", "delay", "200");
    // This listener calls requestStop from inside the prerequisites report, at the start of the
    // runtime step.
    class Stopper : public Recorder {
    public:
        Zorv::InstallWorker* worker = nullptr;
        void onInstallingPrerequisites() override {
            Recorder::onInstallingPrerequisites();
            worker->requestStop();
        }
    } r;
    Zorv::InstallWorker worker(u"", InstallTestHost::kTarget, 4096, 0x10000, InstallTestHost::kStaging,
                               Zorv::ProductIdentity(0, Zorv::ProductIdentity::kClientEdition));
    // This must be set before installStart, because the override dereferences it.
    r.worker = &worker;
    worker.setListener(&r);
    EXPECT_FALSE(worker.installStart());
    // The calls end at "prerequisites": no package, services or initializing report follows the
    // stop.
    EXPECT_EQ(r.calls, (Strings{"copy", "unpack", "stop", "prerequisites"}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_FALSE(h.machineString(u"SOFTWARE\\VANTU", u"oBRIVersion"));
    EXPECT_FALSE(h.machineString(u"SOFTWARE\\VANTU", u"Path"));
    // The runtime installer's command line shows that it still ran to the end despite the stop.
    bool redistributableRan = false;
    for (const auto& line : h.commandLines()) redistributableRan |= line.find("vcredist_x86.exe") != std::string::npos;
    EXPECT_TRUE(redistributableRan);
}

// An upgrade over a running client: the client, a reporter that ignores stop and the responder all end.
TEST(InstallWorkerUpgradeTest, RunningProgramsOfThePreviousInstallationEnd) {
    InstallTestHost h;
    const Zorv::ProductIdentity identity(0, Zorv::ProductIdentity::kClientEdition);
    {
        // The first installation, with no previous folder, puts the client and its responder
        // service in place.
        Zorv::InstallWorker first(u"", InstallTestHost::kTarget, 4096, 0x10000, InstallTestHost::kStaging, identity);
        ASSERT_TRUE(first.installStart());
    }
    const std::u16string client = std::u16string(InstallTestHost::kTarget) + u"\\Client\\";
    // Starts two programs from the installed Client folder with quoted paths; ASSERT_EQ expects
    // runProcess to give 0.
    for (const char16_t* program : {u"D4Uzidiv.exe", u"Y4ProblemReporter.exe"}) {
        std::u16string command = u"\"" + client + program + u"\"";
        ASSERT_EQ(Zorv::runProcess(command.data(), nullptr, 0, 2, 0), 0u);
    }
    ASSERT_TRUE(Zorv::findProcessByName(u"mDNSResponder.exe"));
    ASSERT_TRUE(Zorv::findProcessByName(u"D4Uzidiv.exe"));
    // Counted so that only the upgrade's command lines are searched.
    const size_t before = h.commandLines().size();
    Recorder r;
    Zorv::InstallWorker second(InstallTestHost::kTarget, InstallTestHost::kTarget, 4096, 0x10000,
                               InstallTestHost::kStaging, identity);
    second.setListener(&r);
    EXPECT_TRUE(second.installStart());
    EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
    // Both started programs are gone after the upgrade, including the reporter that ignores the
    // stop command.
    EXPECT_FALSE(Zorv::findProcessByName(u"D4Uzidiv.exe"));
    EXPECT_FALSE(Zorv::findProcessByName(u"Y4ProblemReporter.exe"));
    EXPECT_TRUE(inOrder(h.commandLinesFrom(before), {"Tiwane.exe\" stop", "D4Uzidiv.exe\" /stop",
                                                     "mDNSResponder.exe\" -remove", "mDNSResponder.exe\" -install"}));
    // The product's responder runs again, installed after the old one was removed.
    EXPECT_TRUE(contains(h.services(), "Bonjour Service"));
}

// The server road tells the client checker window of another program that the servers stop.
TEST(InstallWorkerUpgradeTest, ServerRoadSendsTheClientCheckerItsMessage) {
    InstallTestHost h;
    const Zorv::ProductIdentity identity(0, Zorv::ProductIdentity::kClientEdition);
    {
        // Installs the server road (type 2, mask 0x2) first, so the second run has something to
        // stop.
        Zorv::InstallWorker first(u"", InstallTestHost::kTarget, 2, 0x2, InstallTestHost::kStaging, identity);
        ASSERT_TRUE(first.installStart());
    }
    h.putProgram(u"C:\\Checker\\D4UzidivChecker.exe");
    h.steer("D4UzidivChecker.exe", "window", "aZMR2UClientChecker");
    WCHAR command[] = u"C:\\Checker\\D4UzidivChecker.exe";
    ASSERT_EQ(Zorv::runProcess(command, nullptr, 0, 2, 0), 0u);
    ASSERT_TRUE(vantu::test::waitUntil([] { return FindWindowW(nullptr, u"aZMR2UClientChecker") != nullptr; },
                                       std::chrono::seconds(10), std::chrono::milliseconds(10)));
    Zorv::InstallWorker second(InstallTestHost::kTarget, InstallTestHost::kTarget, 2, 0x2, InstallTestHost::kStaging,
                               identity);
    // Runs the second install over the first one, which is the run whose server road sends the
    // checker its message.
    EXPECT_TRUE(second.installStart());
    // The trace is polled for up to ten seconds rather than checked once after installStart.
    EXPECT_TRUE(vantu::test::waitUntil(
        [&] { return h.host().trace().find("[aZMR2UClientChecker] message 1231 0 0") != std::string::npos; },
        std::chrono::seconds(10), std::chrono::milliseconds(10)));
}

}  // namespace
