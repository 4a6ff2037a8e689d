/*
 * Tests the MSI package installer in two parts. First, progress message texts go straight into the
 * static external UI handler, and the resulting listener calls, recorded as strings, are compared
 * with the expected sequence. Second, real installs run from a staged package on the test host,
 * checking the installed file, the product code, the verbose log, the registry and the host trace.
 * The handler keeps progress state across messages sent to one installer instance, so each
 * scenario builds a fresh one. The PackageInstallTest fixture writes the TestApp package into the
 * stage folder before every test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/worker/PackageInstallerMsi.h"
#include "platform/host/Utf.h"
#include "platform/msi/Msi.h"
#include "platform/win/Registry.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

// Records the listener calls as text.
class RecordingListener : public Zorv::MsiExternalUIListener {
public:
    // Each callback appends one entry in call order, so a test can compare the whole sequence at
    // once, order included.
    std::vector<std::string> calls;
    void onProgressReset(int start, int extent) override {
        calls.push_back("reset " + std::to_string(start) + " " + std::to_string(extent));
    }
    void onActionStep(int ticks) override { calls.push_back("action " + std::to_string(ticks)); }
    void onActionData() override { calls.push_back("data"); }
    void onProgressStep(int ticks) override { calls.push_back("step " + std::to_string(ticks)); }
};

// The installer is passed as the handler's context pointer. The type defaults to a progress
// message, so most calls only supply the text.
INT send(Zorv::PackageInstallerMsi& msi, const char16_t* text, UINT type = INSTALLMESSAGE_PROGRESS) {
    return Zorv::PackageInstallerMsi::externalUIHandler(&msi, type, text);
}

// One scenario: the texts are sent in order to a fresh installer, and the listener must end up
// with exactly these calls. An empty list means nothing may reach the listener.
struct ParseCase {
    const char* what;
    std::vector<const char16_t*> messages;
    std::vector<std::string> calls;
};

class PackageInstallerMsiTest : public vantu::test::HostTest {};

TEST_F(PackageInstallerMsiTest, HandlerTurnsProgressTextsIntoListenerCalls) {
    // Field 1 picks the message kind. Kind 0 resets and yields two listener calls. Kind 2 reports
    // ticks from field 2. Kind 1 yields an action step only when field 3 is 1. Reports that arrive
    // before any reset are dropped. A reset with field 3 set to 1 makes later ticks negative, for
    // example 20 becomes -20.
    const std::vector<ParseCase> cases = {
        {"progress before any reset", {u"1: 2 2: 100", u"1: 2 2: 5 3: 0 4: 0"}, {}},
        {"reset forward, then reports",
         {u"1: 0 2: 1000 3: 0 4: 0", u"1: 2 2: 250", u"1: 1 2: 13200 3: 1"},
         {"reset 0 1000", "reset 0 0", "step 250", "action 13200"}},
        {"script generation, then execution with a total beyond 16 bits",
         {u"1: 0 2: 4 3: 0 4: 1", u"1: 0 2: 70000 3: 0 4: 0", u"1: 2 2: 7"},
         {"reset 0 4", "reset 0 0", "reset 0 70000", "reset 0 70000", "step 7"}},
        {"reset backward makes reports negative",
         {u"1: 0 2: 500 3: 1 4: 0", u"1: 2 2: 20", u"1: 1 2: 13200 3: 1"},
         {"reset 0 500", "reset 0 500", "step -20", "action -13200"}},
        {"backward, then forward again",
         {u"1: 0 2: 500 3: 1 4: 0", u"1: 0 2: 600 3: 0 4: 0", u"1: 2 2: 20"},
         {"reset 0 500", "reset 0 500", "reset 0 600", "reset 0 0", "step 20"}},
        {"action information without action data",
         {u"1: 0 2: 10 3: 0 4: 0", u"1: 1 2: 5 3: 0"},
         {"reset 0 10", "reset 0 0"}},
        {"kind 3 and other kinds do nothing",
         {u"1: 0 2: 10 3: 0 4: 0", u"1: 3 2: 500", u"1: 7 2: 1 3: 2 4: 3"},
         {"reset 0 10", "reset 0 0"}},
        {"malformed texts are ignored",
         {u"1: 0 2: 10 3: 0 4: 0", u"2: 5", u"1: x 2: 3", u"5: 1", u"1:2 2: 3", u"1: 2 2: ", u"", u"1: 2 3: 9"},
         {"reset 0 10", "reset 0 0"}},
    };
    // A new listener and installer per case keep the direction and start state of one case from
    // leaking into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingListener listener;
        Zorv::PackageInstallerMsi msi(&listener);
        // Every progress text must answer 1, including ones that are ignored or malformed.
        for (const char16_t* m : c.messages) EXPECT_EQ(send(msi, m), 1);
        EXPECT_EQ(listener.calls, c.calls);
    }
}

// The handler answers 0 when the type is not a progress message, when the text is null, or when
// the context is null.
TEST_F(PackageInstallerMsiTest, HandlerAnswersZeroForOtherMessagesAndMissingParts) {
    RecordingListener listener;
    Zorv::PackageInstallerMsi msi(&listener);
    EXPECT_EQ(send(msi, u"1: 0 2: 10 3: 0 4: 0", INSTALLMESSAGE_INFO), 0);
    EXPECT_EQ(send(msi, nullptr), 0);
    EXPECT_EQ(Zorv::PackageInstallerMsi::externalUIHandler(nullptr, INSTALLMESSAGE_PROGRESS, u"1: 0 2: 1 3: 0 4: 0"),
              0);
    // The kind is the high byte; the low bits of the type (buttons, icons) do not matter.
    EXPECT_EQ(send(msi, u"1: 0 2: 10 3: 0 4: 0", INSTALLMESSAGE_PROGRESS | 0x31), 1);
    // Only the accepted reset produces calls, two of them. The INFO message and the null-text and
    // null-context calls add nothing.
    EXPECT_EQ(listener.calls.size(), 2u);
    // Without a listener the state still follows the messages.
    Zorv::PackageInstallerMsi quiet(nullptr);
    // A reset with field 3 set to 1 and extent 10 leaves the state backward with start at 10.
    EXPECT_EQ(send(quiet, u"1: 0 2: 10 3: 1 4: 0"), 1);
    EXPECT_FALSE(quiet.state().forward);
    EXPECT_EQ(quiet.state().start, 10);
}

// Runs real installs against the test host, with the package bytes read from the build tree's test
// data folder.
class PackageInstallTest : public vantu::test::HostTest {
protected:
    // The installer looks for the package at stage\<name>\<name>.msi, so the TestApp package is
    // placed there before each test.
    void SetUp() override { host.writeFile(u"C:\\T\\Install\\stage\\TestApp\\TestApp.msi", packageBytes("TestApp")); }
    static std::string packageBytes(const std::string& name) {
        // The file is opened in binary mode so the package bytes are copied unchanged.
        std::ifstream in(vantu::test::binaryDir() + "/tests/data/msi/" + name + ".msi", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Returns nullopt when readProductCode fails for TestApp. The tests use this to check that the
    // product is not installed.
    static std::optional<std::u16string> versionCode() {
        Zorv::PackageInstallerMsi msi(nullptr);
        std::u16string code;
        if (!msi.readProductCode(u"TestApp", code)) return std::nullopt;
        return code;
    }
};

// Starts from a host with no TestApp installed.
TEST_F(PackageInstallTest, InstallsWithItsLogAndReportsProgress) {
    EXPECT_FALSE(versionCode());
    RecordingListener listener;
    {
        Zorv::PackageInstallerMsi msi(&listener);
        ASSERT_EQ(msi.install(u"C:\\T\\Install\\stage", u"C:\\T", u"TestApp", true), 0u);
    }
    EXPECT_EQ(host.readFile(u"C:\\T\\App\\readme.txt"), "readme of the test application\n");
    EXPECT_EQ(versionCode(), u"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
    const std::string log = host.readFile(u"C:\\T\\Install\\TestApp.log").value_or("");
    EXPECT_EQ(log.rfind("=== Verbose logging started", 0), 0u);
    // The command line must carry the target folder, the extra properties and the log location,
    // which is the package name with .log inside the stage's parent folder.
    EXPECT_NE(log.find("******* CommandLine: TARGETDIR=\"C:\\T\" ARPSYSTEMCOMPONENT=1 UILevel=2 MsiLogging=v "
                       "MsiLogFileLocation=\"C:\\T\\Install\\TestApp.log\""),
              std::string::npos)
        << log;
    ASSERT_GE(listener.calls.size(), 5u);
    // The first listener call is expected to be the reset for script generation with extent 4.
    EXPECT_EQ(listener.calls[0], "reset 0 4");
    EXPECT_NE(std::find(listener.calls.begin(), listener.calls.end(), "step 31"), listener.calls.end());
    const std::string trace = host.trace();
    EXPECT_NE(trace.find("[BEGIN]PackageInstallerMsi"), std::string::npos);
    EXPECT_NE(trace.find("[END] ~PackageInstallerMsi"), std::string::npos);
    // The [MSI] trace lines appear only on failure paths, so a clean install must emit none.
    EXPECT_EQ(trace.find("[MSI]"), std::string::npos);
}

// Installs one build, then replaces the staged package with another build of the same product and
// installs again.
TEST_F(PackageInstallTest, InstalledVersionIsRemovedBeforeInstallingAgain) {
    {
        Zorv::PackageInstallerMsi msi(nullptr);
        ASSERT_EQ(msi.install(u"C:\\T\\Install\\stage", u"C:\\T", u"TestApp", true), 0u);
    }
    // Another build of the same product: without the removal the installer would refuse it (1638).
    host.writeFile(u"C:\\T\\Install\\stage\\TestApp\\TestApp.msi", packageBytes("TestAppOther"));
    Zorv::PackageInstallerMsi msi(nullptr);
    ASSERT_EQ(msi.install(u"C:\\T\\Install\\stage", u"C:\\T", u"TestApp", true), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                            u"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    WCHAR version[32] = {};
    // RegQueryValueExW takes the buffer size in bytes, so sizeof gives the full 32-character
    // array, not its element count.
    DWORD size = sizeof version;
    EXPECT_EQ(RegQueryValueExW(key, u"DisplayVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(version), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The registry entry under the product code must show the second build's version.
    EXPECT_EQ(std::u16string(version), u"1.2.4");
    EXPECT_EQ(host.trace().find("[MSI]"), std::string::npos);
}

// The fault setting makes the TestApp package fail with code 1603, and install must return that
// exact code.
TEST_F(PackageInstallTest, FailingPackageReturnsItsCodeWithLogAndTraces) {
    host.addSetting("faults", "msi_fail", "TestApp 1603");
    Zorv::PackageInstallerMsi msi(nullptr);
    EXPECT_EQ(msi.install(u"C:\\T\\Install\\stage", u"C:\\T", u"TestApp", true), 1603u);
    const std::string log = host.readFile(u"C:\\T\\Install\\TestApp.log").value_or("");
    EXPECT_NE(log.find("Installation success or error status: 1603."), std::string::npos) << log;
    const std::string trace = host.trace();
    // On failure the trace records the package path, the command line and the error code, each
    // with the [MSI] prefix.
    EXPECT_NE(trace.find("[MSI] package = C:\\T\\Install\\stage\\TestApp\\TestApp.msi"), std::string::npos) << trace;
    EXPECT_NE(trace.find("[MSI] cmd = TARGETDIR=\"C:\\T\" ARPSYSTEMCOMPONENT=1 UILevel=2"), std::string::npos);
    EXPECT_NE(trace.find("[MSI] error code = 1603"), std::string::npos);
    // Nothing from the package may remain installed after the failure.
    EXPECT_FALSE(host.exists(u"C:\\T\\App\\readme.txt"));
    EXPECT_FALSE(versionCode());
}

// A stale product code stored under the product's registry value makes install try to remove it
// first. The removal fails with 1605, which is traced, and install still returns 0.
TEST_F(PackageInstallTest, FailedRemovalIsTracedAndTheInstallGoesOn) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string stale = u"{11111111-2222-3333-4444-555555555555}";
    // The byte count includes the terminating null, at 2 bytes per UTF-16 unit.
    RegSetValueExW(key, u"TestAppVersionCode", 0, REG_SZ, reinterpret_cast<const BYTE*>(stale.c_str()),
                   DWORD((stale.size() + 1) * 2));
    RegCloseKey(key);
    Zorv::PackageInstallerMsi msi(nullptr);
    EXPECT_EQ(msi.install(u"C:\\T\\Install\\stage", u"C:\\T", u"TestApp", false), 0u);
    const std::string trace = host.trace();
    EXPECT_NE(trace.find("[MSI] Uninstall and package = TestApp"), std::string::npos) << trace;
    EXPECT_NE(trace.find("[MSI] Uninstall Component = {11111111-2222-3333-4444-555555555555}"), std::string::npos);
    EXPECT_NE(trace.find("[MSI] Uninstall error code = 1605"), std::string::npos);
}

}  // namespace
