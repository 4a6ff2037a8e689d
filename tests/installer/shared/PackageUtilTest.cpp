#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#include "MoRUGeneric/console_logger.h"
#include "installer/shared/PackageUtil.h"
#include "platform/host/Utf.h"
#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Registry.h"
#include "platform/win/ServiceApi.h"
#include "platform/win/SysInfoApi.h"
#include "tests/support/StandInHost.h"
#include "tests/support/WaitUntil.h"

using namespace Zorv;
using vantu::test::StandInHost;

namespace {

// The policy path used under both the user and the machine hive by the elevation-policy test.
constexpr const char16_t* kPolicyKey = u"Software\\Policies\\Microsoft\\Windows\\Installer";

// Starts a suite program that keeps running.
void startProgram(const std::u16string& path) {
    // Quotes keep a path with blanks whole as the program part of the command line.
    std::u16string line = u"\"" + path + u"\"";
    // An ASSERT in a void helper returns only from the helper, so the calling test carries on
    // after a failed start.
    ASSERT_EQ(runProcess(line.data(), nullptr, 0, 1, 2000000), 0u);
}

std::optional<DWORD> policyValue(HKEY root) {
    DWORD v = 0;
    // Any non-zero status, such as a missing key or value, maps to nullopt, so a case can tell an
    // absent value from 0.
    if (readRegistryDword(root, kPolicyKey, u"AlwaysInstallElevated", &v) != 0) return std::nullopt;
    return v;
}

class PackageUtilTest : public ::testing::Test {
protected:
    StandInHost sih;
};

TEST_F(PackageUtilTest, WaitOrTerminateProcess) {
    struct Case {
        bool running;
        DWORD count;
        double timeScale;          // cases that must not sleep run on a slow program clock, so load never fails them
        DWORD minTicks, maxTicks;  // program time the call took
    } cases[] = {
        {false, 5, 10.0, 0, 499},     // not running: true without a 500 ms sleep
        {true, 0, 10.0, 0, 499},      // count 0: ended at once
        {true, 2, 1.0, 1000, 60000},  // two rounds of waiting, then ended
    };
    // The program is placed once; each running case starts its own copy, and the call under test
    // ends it.
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    for (const auto& c : cases) {
        if (c.running) startProgram(u"C:\\Client\\D4Uzidiv.exe");
        ASSERT_EQ(findProcessByName(u"D4Uzidiv.exe"), c.running);
        // The scale holds until the end of this iteration, so each case runs on its own clock.
        vantu::host::ScopedTimeScale scale(c.timeScale);
        ULONGLONG start = GetTickCount64();
        // Whatever the case, the call returns true, and afterwards no process of that name is
        // left.
        EXPECT_TRUE(waitOrTerminateProcess(u"D4Uzidiv.exe", 500, c.count));
        ULONGLONG took = GetTickCount64() - start;
        // At scale 10 a single 500 ms sleep would take 500 ticks of program time and break the 499
        // bound, while real delays from load shrink tenfold.
        EXPECT_GE(took, c.minTicks);
        EXPECT_LE(took, c.maxTicks);
        EXPECT_FALSE(findProcessByName(u"D4Uzidiv.exe"));
    }
    // With nothing left running, terminateProcessByName still returns 0.
    EXPECT_EQ(terminateProcessByName(u"D4Uzidiv.exe", 500), 0u);
}

TEST_F(PackageUtilTest, WaitOrTerminateProcessEndsEveryCopy) {
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    // Three copies share one name, so ending only the first found would leave two behind.
    for (int i = 0; i < 3; ++i) startProgram(u"C:\\Client\\D4Uzidiv.exe");
    // Count 0: no waiting rounds; the interval only bounds each termination. It is real time here (the host's fast
    // clock would leave a killed program a tenth of a second to be gone), so a loaded machine cannot fail it.
    vantu::host::ScopedTimeScale realTime(1.0);
    EXPECT_TRUE(waitOrTerminateProcess(u"D4Uzidiv.exe", 10000, 0));
    EXPECT_FALSE(findProcessByName(u"D4Uzidiv.exe"));
}

TEST_F(PackageUtilTest, RunProcessTimeOutLeavesTheChildRunningAndReportsSuccess) {
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    std::u16string line = u"\"C:\\Client\\D4Uzidiv.exe\"";
    ULONGLONG start = GetTickCount64();
    // The program keeps running: the wait ends at its time-out, and neither its outcome nor the child is touched.
    EXPECT_EQ(runProcess(line.data(), nullptr, 0, 0, 300), 0u);
    // The call returns 0 only after waiting the whole 300 ms time-out.
    EXPECT_GE(GetTickCount64() - start, 300u);
    EXPECT_TRUE(findProcessByName(u"D4Uzidiv.exe"));
    // The child is ended here so that it does not outlive the test.
    EXPECT_EQ(terminateProcessByName(u"D4Uzidiv.exe", 100000), 0u);
}

TEST_F(PackageUtilTest, FindProcessByNameIsExactAndSeesLongNames) {
    sih.putProgram(u"C:\\Client\\Y4ProblemReporter.exe");
    startProgram(u"C:\\Client\\Y4ProblemReporter.exe");
    DWORD pid = 0;
    // When a match is found, the optional pid argument receives its non-zero id.
    EXPECT_TRUE(findProcessByName(u"Y4ProblemReporter.exe", &pid));
    EXPECT_NE(pid, 0u);
    // Case changes, a missing extension, a truncated name and a suffix all fail. Matching is
    // therefore whole-name and case-sensitive across the full 21-character name.
    for (const char16_t* other : {u"y4problemreporter.exe", u"Y4PROBLEMREPORTER.EXE", u"Y4ProblemReporter",
                                  u"Y4ProblemRepor", u"ProblemReporter.exe"})
        EXPECT_FALSE(findProcessByName(other)) << vantu::host::toUtf8(other);
    EXPECT_EQ(terminateProcessByName(u"Y4ProblemReporter.exe", 100000), 0u);
    EXPECT_FALSE(findProcessByName(u"Y4ProblemReporter.exe"));
}

TEST_F(PackageUtilTest, StopServiceSendsNothingToAStoppedService) {
    sih.putProgram(u"C:\\Server\\Y4WindowService.exe");
    ASSERT_EQ(createAutoStartService(u"Y4Service", u"C:\\Server\\Y4WindowService.exe"), 0u);
    // A name that differs only in case counts as the same service, unlike process names above.
    EXPECT_EQ(createAutoStartService(u"y4service", u"C:\\Server\\Y4WindowService.exe"), ERROR_SERVICE_EXISTS);
    sih.steer("Y4WindowService.exe", "ignore_stop", "1");  // a stop request would fail
    {
        // Program time runs ten times slower than real time here, so a slow store under load never looks like a
        // polling round, while a real round would still take its full 1000 ms.
        vantu::host::ScopedTimeScale slow(10.0);
        ULONGLONG start = GetTickCount64();
        // The service was never started, so stopService returns 0 without sending the stop request
        // that would fail.
        EXPECT_EQ(stopService(u"Y4Service"), 0u);
        EXPECT_LT(GetTickCount64() - start, 1000u);  // no polling round either
    }
    // Scale 0.1 makes program time run ten times faster than real time, so the 1000 ms rounds
    // below cost about 100 ms of real time.
    vantu::host::ScopedTimeScale scale(0.1);
    // A name that no service has, quotes included, is reported rather than stopped.
    EXPECT_EQ(stopService(u"\"Bonjour Service\""), ERROR_SERVICE_DOES_NOT_EXIST);

    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = OpenServiceW(scm, u"Y4Service", SERVICE_ALL_ACCESS);
    // Starting through the service API launches the service's program, as findProcessByName
    // confirms.
    ASSERT_TRUE(StartServiceW(s, 0, nullptr));
    EXPECT_TRUE(findProcessByName(u"Y4WindowService.exe"));
    // While ignore_stop is on, the running service never stops, so stopService gives up with a
    // time-out.
    EXPECT_EQ(stopService(u"Y4Service"), ERROR_SERVICE_REQUEST_TIMEOUT);
    sih.steer("Y4WindowService.exe", "ignore_stop", "0");
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(stopService(u"Y4Service"), 0u);
    EXPECT_GE(GetTickCount64() - start, 1000u);  // one round, paced at the 1000 ms floor
    EXPECT_FALSE(findProcessByName(u"Y4WindowService.exe"));
    CloseServiceHandle(s);
    CloseServiceHandle(scm);

    EXPECT_EQ(deleteService(u"Y4Service"), 0u);
    // Once the service is gone, a repeated delete reports the same error as a name that never
    // existed.
    EXPECT_EQ(deleteService(u"Y4Service"), ERROR_SERVICE_DOES_NOT_EXIST);  // stopped and no handle left: gone
    EXPECT_EQ(deleteService(u"Other"), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(PackageUtilTest, AutoStartServiceKeepsAPathWithBlanksWhole) {
    sih.putProgram(u"C:\\Program Files\\VANTU\\Server\\Y4WindowService.exe");
    // With this file in place, an unquoted path would find a program at its first blank.
    sih.putProgram(u"C:\\Program.exe");
    ASSERT_EQ(createAutoStartService(u"Y4Service", u"C:\\Program Files\\VANTU\\Server\\Y4WindowService.exe"), 0u);
    auto r = vantu::proc::ServiceStore(sih.host().dir()).get("Y4Service");
    ASSERT_TRUE(r);
    // The stored path is wrapped in quotes, the display name repeats the service name, and the
    // type adds the interactive flag to the own-process type.
    EXPECT_EQ(r->binaryPath, "\"C:\\Program Files\\VANTU\\Server\\Y4WindowService.exe\"");
    EXPECT_EQ(r->displayName, "Y4Service");
    EXPECT_EQ(r->startType, SERVICE_AUTO_START);
    EXPECT_EQ(r->serviceType, SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS);
}

TEST_F(PackageUtilTest, DisableServiceStopsThenDisables) {
    sih.putProgram(u"C:\\Server\\DurnelService.exe");
    ASSERT_EQ(createAutoStartService(u"fdphost", u"C:\\Server\\DurnelService.exe"), 0u);
    std::u16string start = u"net start fdphost";
    ASSERT_EQ(runProcess(start.data(), nullptr, 0, 0, 2000000), 0u);
    ASSERT_TRUE(findProcessByName(u"DurnelService.exe"));

    EXPECT_EQ(disableService(u"fdphost"), 0u);
    auto lines = sih.commandLines();
    ASSERT_EQ(lines.size(), 4u);  // net start and the service's program, then the two commands in this order
    EXPECT_EQ(lines[2], "net stop fdphost /y");
    EXPECT_EQ(lines[3], "sc config fdphost start= disabled");
    // The net stop run has show flag 5 and exit code 0. The sc config run is waited on to its end
    // with 4294967295, which is INFINITE.
    EXPECT_EQ(sih.journal()[2].showWindow, 5);
    EXPECT_EQ(sih.journal()[2].exitCode, 0u);
    EXPECT_EQ(sih.journal()[3].wait, "end 4294967295");
    EXPECT_FALSE(findProcessByName(u"DurnelService.exe"));
    EXPECT_EQ(vantu::proc::ServiceStore(sih.host().dir()).get("fdphost")->startType, SERVICE_DISABLED);

    // Without net.exe nothing else runs.
    std::filesystem::remove(sih.host().hostPath(u"C:\\Windows\\System32\\net.exe"));
    // Without net.exe the call returns ERROR_FILE_NOT_FOUND, and the command count stays at 4, so
    // sc config is not attempted either.
    EXPECT_EQ(disableService(u"fdrespub"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sih.commandLines().size(), 4u);
}

// Each case builds its own host for the given Windows version instead of using the fixture.
TEST(PackageUtilPolicyTest, ElevationPolicyPair) {
    struct Case {
        const char* windows;
        std::optional<DWORD> before;  // both hives
        bool readOnly;                // writes would fail: shows that none is made
        std::optional<DWORD> enabled, restored;
    } cases[] = {
        {"6.1", std::nullopt, false, 1, 0},  // absent before: present with 0 afterwards
        {"6.1", 1, true, 1, 1},              // 1 before: nothing written at all
        {"6.1", 0, false, 1, 0},
        {"6.2", 2, false, 1, 0},
        {"5.1", std::nullopt, false, std::nullopt, std::nullopt},  // Windows 5.x: registry untouched
        {"5.1", 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.windows) + " before=" + (c.before ? std::to_string(*c.before) : "absent"));
        StandInHost sih(c.windows);
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            if (c.before) {
                // The starting value is written to both hives before the host is made read-only.
                ASSERT_EQ(writeRegistryDword(root, kPolicyKey, u"AlwaysInstallElevated", *c.before), 0u);
            }
        }
        if (c.readOnly) {
            // These faults make every write under either Policies key fail. Return codes of 0 and
            // unchanged values then show that no write was tried.
            sih.host().addSetting("faults", "registry_readonly", "HKCU\\Software\\Policies");
            sih.host().addSetting("faults", "registry_readonly", "HKLM\\Software\\Policies");
        }
        // Zero-initialised; enable records in it what restore needs, so the two calls must use the
        // same state.
        InstallerPolicyState state{};
        EXPECT_EQ(enableAlwaysInstallElevated(&state), 0u);
        EXPECT_EQ(policyValue(HKEY_CURRENT_USER), c.enabled);
        EXPECT_EQ(policyValue(HKEY_LOCAL_MACHINE), c.enabled);
        EXPECT_EQ(restoreAlwaysInstallElevated(&state), 0u);
        EXPECT_EQ(policyValue(HKEY_CURRENT_USER), c.restored);
        EXPECT_EQ(policyValue(HKEY_LOCAL_MACHINE), c.restored);
    }
}

TEST_F(PackageUtilTest, InstallDotNet20WithAndWithoutThePolicyKey) {
    const std::u16string folder = u"C:\\Program Files\\VANTU\\Install\\3.3.6(OBR3363)\\EpsaryPrograms\\dotnetfx";
    // Returns false when the package program is not present to start.
    EXPECT_FALSE(installDotNet20(folder.c_str(), u"dotnetfx.exe"));  // nothing to start
    sih.putProgram(folder + u"\\dotnetfx.exe");
    ASSERT_TRUE(installDotNet20(folder.c_str(), u"dotnetfx.exe"));
    auto j = sih.journal();
    ASSERT_EQ(j.size(), 1u);
    // The quoted program path is followed by the package's quiet-install switches. The run starts
    // in the package folder with show flag 5 and exit code 0.
    EXPECT_EQ(j[0].commandLine,
              "\"C:\\Program Files\\VANTU\\Install\\3.3.6(OBR3363)\\EpsaryPrograms\\dotnetfx\\"
              "dotnetfx.exe\" /q:a /c:\"install /l /qn\"");
    EXPECT_EQ(j[0].folder, vantu::host::toUtf8(folder));
    EXPECT_EQ(j[0].showWindow, 5);
    EXPECT_EQ(j[0].exitCode, 0u);

    // The stand-in left the policy key behind, as the real package does: no second start.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\.NETFramework\\Policy\\v2.0", 0, KEY_READ, &key),
              0);
    RegCloseKey(key);
    // The policy key now exists, so the call returns true without a second start, and the journal
    // still holds one entry.
    EXPECT_TRUE(installDotNet20(folder.c_str(), u"dotnetfx.exe"));
    EXPECT_EQ(sih.journal().size(), 1u);
}

TEST_F(PackageUtilTest, RuntimeRedistributableUsesAFreshTemporaryFolder) {
    const std::u16string folder = u"C:\\Stage dir\\oBRI\\vcredist_x86";
    sih.putProgram(folder + u"\\vcredist_x86.exe");
    sih.host().writeFile(u"C:\\oKAL_temp_xdpr\\planted.txt", "x");  // someone's folder of the old fixed name
    // Before this call a folder of the bare prefix name is planted, to show that the run does not
    // reuse or remove it.
    ASSERT_TRUE(installRuntimeRedistributable(folder.c_str(), u"vcredist_x86.exe", 0));
    auto e = sih.journal().back();
    std::smatch m;
    // The /T: folder is the prefix plus exactly 16 lower-case hex digits; its capture is checked
    // below.
    ASSERT_TRUE(
        std::regex_match(e.commandLine, m,
                         std::regex(R"("C:\\Stage dir\\oBRI\\vcredist_x86\\vcredist_x86\.exe" /q:a )"
                                    R"(/T:(C:\\oKAL_temp_xdpr_[0-9a-f]{16}) /c:"msiexec /i vcredist\.msi /qn")")))
        << e.commandLine;
    // The redistributable runs hidden, with show flag 0, from its own folder.
    EXPECT_EQ(e.showWindow, 0);
    EXPECT_EQ(e.folder, vantu::host::toUtf8(folder));
    // The fresh temporary folder is gone after the run, while the planted one stays.
    EXPECT_FALSE(sih.host().exists(vantu::host::fromUtf8(m[1].str())));
    EXPECT_TRUE(sih.host().exists(u"C:\\oKAL_temp_xdpr\\planted.txt"));
    // A folder without the program gives false.
    EXPECT_FALSE(installRuntimeRedistributable(u"C:\\Nowhere", u"vcredist_x86.exe", 0));
}

// Only folders of the runtime folder's own names go: the prefix and exactly 16 lower-case hex digits, a real folder
// (a link of such a name is removed neither with nor through it).
TEST_F(PackageUtilTest, LeftRuntimeFoldersGoOthersStay) {
    struct Row {
        const char16_t* name;
        bool removed;
    };
    // Only exactly 16 lower-case hex digits qualify. The bare prefix, upper-case digits, 15 or 17
    // digits, a non-hex 'g' and an extra leading character all stay.
    const Row rows[] = {
        {u"oKAL_temp_xdpr_0123456789abcdef", true},
        {u"oKAL_temp_xdpr_ffffffffffffffff", true},
        {u"oKAL_temp_xdpr", false},
        {u"oKAL_temp_xdpr_FEDCBA9876543210", false},
        {u"oKAL_temp_xdpr_0123456789abcde", false},
        {u"oKAL_temp_xdpr_0123456789abcdef0", false},
        {u"oKAL_temp_xdpr_0123456789abcdeg", false},
        {u"xoKAL_temp_xdpr_0123456789abcdef", false},
    };
    // Each folder holds a file, so a removal must take the contents too.
    for (const Row& row : rows) sih.host().writeFile(u"C:\\" + std::u16string(row.name) + u"\\inside.txt", "x");
    // A file of such a name, and a link of such a name into a folder that must stay whole.
    sih.host().writeFile(u"C:\\oKAL_temp_xdpr_aaaaaaaaaaaaaaaa", "file");
    sih.host().writeFile(u"C:\\Kept\\inside.txt", "x");
    std::filesystem::create_directory_symlink(sih.host().hostPath(u"C:\\Kept"),
                                              sih.host().hostPath(u"C:\\oKAL_temp_xdpr_bbbbbbbbbbbbbbbb"));
    removeLeftRuntimeFolders();
    for (const Row& row : rows)
        EXPECT_EQ(sih.host().exists(u"C:\\" + std::u16string(row.name)), !row.removed) << vantu::host::toUtf8(row.name);
    EXPECT_TRUE(sih.host().exists(u"C:\\oKAL_temp_xdpr_aaaaaaaaaaaaaaaa"));
    EXPECT_TRUE(sih.host().exists(u"C:\\Kept\\inside.txt"));
}

TEST_F(PackageUtilTest, FirewallExceptionRunsNetshAndWaits) {
    sih.putProgram(u"C:\\P Q\\Client\\D4Uzidiv.exe");
    // The final true gives the ENABLE mode seen in the command line and in the stored rule.
    ASSERT_TRUE(addFirewallException(u"C:\\P Q\\Client\\D4Uzidiv.exe", u"D4Uzidiv", u"C:\\P Q\\Client", true));
    auto e = sih.journal().back();
    EXPECT_EQ(e.commandLine,
              "netsh.exe firewall add allowedprogram \"C:\\P Q\\Client\\D4Uzidiv.exe\" \"D4Uzidiv\" ENABLE");
    // The netsh run goes through ShellExecute: hidden, in the given folder, at high priority, and
    // waited on until it ends with INFINITE.
    EXPECT_EQ(e.how, "ShellExecute");
    EXPECT_EQ(e.folder, "C:\\P Q\\Client");
    EXPECT_EQ(e.showWindow, 0);
    EXPECT_EQ(e.priority, "high");
    EXPECT_EQ(e.wait, "end 4294967295");
    auto rules = vantu::proc::FirewallStore(sih.host().dir()).rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].program, "C:\\P Q\\Client\\D4Uzidiv.exe");
    EXPECT_EQ(rules[0].mode, "ENABLE");

    // A start that fails is reported as an assertion while the logger's switch is on, and the error stays.
    std::filesystem::remove(sih.host().hostPath(u"C:\\Windows\\System32\\netsh.exe"));
    auto& logger = Zorv::moru::console_logger::instance();
    auto savedWriter = logger.writer();
    // Static, so the capture-less lambda can reach it; each report overwrites it with the level
    // digit, a blank and the formatted text.
    static std::u16string reported;
    reported.clear();
    logger.set_writer([](int level, std::u16string_view format, Zorv::Y4FormatArgs args) {
        std::u16string text;
        Zorv::_framework_vformat(text, format, args.data, args.count);
        reported = std::u16string(1, static_cast<char16_t>(u'0' + level)) + u" " + text;
    });
    // With the switch off, nothing is reported; with it on, one level-3 assertion is reported. In
    // both cases GetLastError still gives ERROR_FILE_NOT_FOUND afterwards.
    for (bool on : {false, true}) {
        logger.set_assertions(on);
        EXPECT_FALSE(addFirewallException(u"C:\\P Q\\Client\\D4Uzidiv.exe", u"D4Uzidiv", u"C:\\P Q\\Client", true));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(reported, on ? u"3 PackageUtil(528): assertion 'ShellExecuteEx(&sei) != FALSE' failed.\n" : u"");
    }
    // The switch and writer are put back so the logger keeps no state from this test.
    logger.set_assertions(false);
    logger.set_writer(savedWriter);
}

TEST_F(PackageUtilTest, FolderRightsGoToTheDataFoldersOnly) {
    const std::u16string target = u"C:\\Program Files\\VANTU";
    for (bool server : {false, true}) {
        SCOPED_TRACE(server ? "with server data" : "client only");
        StandInHost h;
        if (server) h.host().makeFolder(target + u"\\Server\\profile");
        h.host().makeFolder(target + u"\\Client");
        // The client path is granted even though only Client exists here; the server path is
        // granted only when its profile folder is present.
        EXPECT_TRUE(grantFullAccessToEveryone(target.c_str()));
        size_t expected = server ? 2 : 1;
        vantu::proc::AclStore acl(h.host().dir());
        // The CACLS runs are not waited on (journal wait "none"), so the grants are polled for up
        // to 10 seconds.
        ASSERT_TRUE(vantu::test::waitUntil([&] { return acl.grants().size() == expected; }, std::chrono::seconds(10)));
        for (const auto& g : acl.grants()) {
            EXPECT_EQ(g.trustee, "Users");
            EXPECT_EQ(g.access, "C");
            // Every grant gives Users change access over the whole tree, matching the /T /E /G
            // Users:C switches.
            EXPECT_TRUE(g.tree);
        }
        std::vector<std::string> paths;
        for (const auto& g : acl.grants()) paths.push_back(g.path);
        std::sort(paths.begin(), paths.end());  // the two CACLS runs may end in either order
        EXPECT_EQ(paths.front(), "C:\\Program Files\\VANTU\\Client\\profile");
        if (server) {
            EXPECT_EQ(paths.back(), "C:\\Program Files\\VANTU\\Server\\profile");
        }
        EXPECT_EQ(h.host().exists(target + u"\\Server\\profile"), server);
        EXPECT_EQ(h.host().exists(target + u"\\Server"), server) << "a client-only target gets no server folder";
        auto lines = h.commandLines();
        ASSERT_EQ(lines.size(), expected);
        EXPECT_EQ(lines[0], "CACLS.exe \"C:\\Program Files\\VANTU\\Client\\profile\" /T /E /G Users:C");
        EXPECT_EQ(h.journal()[0].wait, "none");
    }
}

TEST_F(PackageUtilTest, CopyFolderRegistryAndModuleFolder) {
    sih.host().writeFile(u"C:\\Old\\Client\\profile\\db\\a.db", "A");
    sih.host().makeFolder(u"C:\\New\\Client");
    // The source folder itself, profile, is recreated under the destination together with its
    // subfolders.
    EXPECT_EQ(copyFolder(u"C:\\Old\\Client\\profile", u"C:\\New\\Client"), 0);
    EXPECT_EQ(sih.host().readFile(u"C:\\New\\Client\\profile\\db\\a.db"), "A");
    EXPECT_NE(copyFolder(u"C:\\Old\\Missing", u"C:\\New\\Client"), 0);
    // A source of 263 characters, three for the drive and 260 more, is rejected with
    // ERROR_FILENAME_EXCED_RANGE.
    EXPECT_EQ(copyFolder((u"C:\\" + std::u16string(260, u'a')).c_str(), u"C:\\New"), ERROR_FILENAME_EXCED_RANGE);

    EXPECT_EQ(writeRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", u"C:\\Program Files\\VANTU"), 0u);
    WCHAR* text = nullptr;
    // The string is allocated for the caller, which frees it with delete[].
    ASSERT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", &text), 0u);
    EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\VANTU");
    delete[] text;
    DWORD v = 7;
    EXPECT_EQ(readRegistryDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"ProgramTypes", &v), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(readRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nothing", u"Path", &text), ERROR_FILE_NOT_FOUND);
    // On failure the output pointer is set to nullptr, so nothing needs freeing.
    EXPECT_EQ(text, nullptr);

    struct Case {
        std::u16string module, folder;
    } cases[] = {{u"C:\\Setup\\Install.exe", u"C:\\Setup"}, {u"C:\\Install.exe", u"C:"}};
    for (const auto& c : cases) {
        vantu::win::overrideModuleFileName(c.module);
        WCHAR buffer[260];
        EXPECT_EQ(getModuleFolder(buffer, 260), 0u);
        EXPECT_EQ(std::u16string(buffer), c.folder);
        // A 5-character buffer gives ERROR_INSUFFICIENT_BUFFER in both cases.
        EXPECT_EQ(getModuleFolder(buffer, 5), ERROR_INSUFFICIENT_BUFFER);
    }
    vantu::win::overrideModuleFileName(u"");
    DWORD major = 0, minor = 0;
    EXPECT_EQ(getWindowsVersion(&major, &minor), 0u);
    // Major 6 and minor 1 combine as 6 * 10 + 1 = 61.
    EXPECT_EQ(major * 10 + minor, 61u);
}

TEST_F(PackageUtilTest, MediumIntegrityStartWaitsUntilIdle) {
    sih.putProgram(u"C:\\Program Files\\VANTU\\Client\\D4Uzidiv.exe");
    std::u16string line = u"\"C:\\Program Files\\VANTU\\Client\\D4Uzidiv.exe\"";
    EXPECT_EQ(runProcessAtMediumIntegrity(line.data(), u"C:\\Program Files\\VANTU\\Client", 5, 1), 0u);
    auto e = sih.journal().back();
    EXPECT_EQ(e.commandLine, "\"C:\\Program Files\\VANTU\\Client\\D4Uzidiv.exe\"");
    EXPECT_EQ(e.integrity, "medium");
    // The medium-integrity start waits until the program is idle, not until it ends, with INFINITE
    // as the limit, so the program is still running afterwards.
    EXPECT_EQ(e.wait, "idle 4294967295");
    EXPECT_TRUE(findProcessByName(u"D4Uzidiv.exe"));
    std::u16string missing = u"\"C:\\Nowhere\\D4Uzidiv.exe\"";
    // A program path that does not exist gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(runProcessAtMediumIntegrity(missing.data(), nullptr, 5, 1), ERROR_PATH_NOT_FOUND);
}

}  // namespace
