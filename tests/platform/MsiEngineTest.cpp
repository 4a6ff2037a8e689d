/*
 * Drives the installer engine through its Win32-style calls and the msiexec entry point against a
 * test host, then checks files, registry values, progress messages, logs and result codes. SetUp
 * copies two prebuilt packages into the host's C:\pkgs and clears the process-wide UI handler and
 * log settings, and TearDown clears them again so no test inherits another's. Most tests compare
 * snapshot() of the host's drives and both registry roots before and after, so an install followed
 * by removal, or a failed install, must leave the exact same listing. Child processes play a
 * second installer or a killed one, and MsiTreePackageTest adds a generated package of many files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/HostSettings.h"
#include "platform/host/Utf.h"
#include "platform/msi/Msi.h"
#include "platform/msi/MsiExec.h"
#include "platform/win/HandleApi.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncApi.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DocumentTree.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

using vantu::host::toUtf8;

// Product code of TestApp.msi, which TestAppOther.msi shares; kUninstall is the uninstall key
// named after it, where the registration values are read.
const char16_t* const kCode = u"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
const char16_t* const kUninstall =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";

// Reads the whole file in binary mode, so bytes come back without newline translation.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every key and value below a root, one line each, for before/after comparisons.
void dumpKey(HKEY root, const std::u16string& path, std::ostringstream& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out << "[" << toUtf8(path) << "]\n";
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Declared inside the loop so the in/out sizes start at full capacity for each index,
        // because every call overwrites them with the lengths it read; nameSize then counts
        // characters without the terminator.
        DWORD nameSize = 256, type = 0, size = 4096;
        BYTE data[4096];
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        out << toUtf8(std::u16string(name, nameSize)) << " " << type << " " << std::string(data, data + size) << "\n";
    }
    std::vector<std::u16string> subKeys;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameSize = 256;
        if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subKeys.emplace_back(name, nameSize);
    }
    RegCloseKey(key);
    for (const auto& k : subKeys) dumpKey(root, path.empty() ? k : path + u"\\" + k, out);
}

// Reads one value as UTF-16 text. String data is decoded as little-endian pairs with trailing NULs
// dropped. A REG_DWORD becomes a one-character string of its low 16 bits, so Count 42 (bytes 2A 00
// ...) equals std::u16string(1, 42). A missing key or value, or data larger than the 2048-byte
// buffer, gives nullopt, and typeOut is set only on success.
std::optional<std::u16string> readString(HKEY root, const std::u16string& key, const std::u16string& name,
                                         DWORD* typeOut = nullptr) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    BYTE data[2048];
    DWORD size = sizeof data, type = 0;
    const LONG r = RegQueryValueExW(k, name.c_str(), nullptr, &type, data, &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return std::nullopt;
    if (typeOut) *typeOut = type;
    if (type == REG_DWORD) return std::u16string(1, char16_t(data[0] | data[1] << 8));
    std::u16string s;
    // i + 1 < size stops before an odd trailing byte, so only whole code units are read.
    for (DWORD i = 0; i + 1 < size; i += 2) s += char16_t(data[i] | data[i + 1] << 8);
    while (!s.empty() && s.back() == 0) s.pop_back();
    return s;
}

class MsiEngineTest : public vantu::test::HostTest {
protected:
    void SetUp() override {
        // A Windows host has its installer cache folder already.
        host.makeFolder(u"C:\\Windows\\Installer");
        // Each package is copied from the build's test data to the host's C:\pkgs, where every
        // test names it by its Windows path.
        for (const char* name : {"TestApp", "TestAppOther"}) {
            const std::string msi = vantu::test::binaryDir() + "/tests/data/msi/" + name + ".msi";
            host.writeFile(u"C:\\pkgs\\" + vantu::host::fromUtf8(name) + u".msi", readAll(msi));
        }
        // The external UI handler and engine logging are process-wide, so both are cleared here
        // and in TearDown; otherwise a handler set by one test would keep recording during the
        // next.
        MsiSetExternalUIW(nullptr, 0, nullptr);
        MsiEnableLogW(0, nullptr, 0);
    }
    void TearDown() override {
        MsiSetExternalUIW(nullptr, 0, nullptr);
        MsiEnableLogW(0, nullptr, 0);
    }

    // The host's files and registry.
    std::string snapshot() const {
        // Files are gathered into a set so the listing is sorted and does not depend on directory
        // iteration order. Folders end in '/' and files carry their size, so a content change of
        // another length also shows. Both registry roots follow, dumped from their top.
        std::ostringstream out;
        std::set<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(host.dir() + "/drives"))
            files.insert(e.path().string() + (e.is_directory() ? "/" : " " + std::to_string(e.file_size())));
        for (const auto& f : files) out << f << "\n";
        dumpKey(HKEY_LOCAL_MACHINE, u"", out);
        dumpKey(HKEY_CURRENT_USER, u"", out);
        return out.str();
    }

    // A function-local static store, because the handler given to MsiSetExternalUIW is a plain
    // static function that ignores its context pointer; tests clear it before installing the
    // handler.
    static std::vector<std::string>& messages() {
        static std::vector<std::string> m;
        return m;
    }
    // Records each message as its kind, the top byte of type, and its text. Progress has kind 10,
    // so lines read "10|1: ...". Returning 1 for every message tells the installer the message was
    // handled.
    static INT recordMessage(LPVOID, UINT type, LPCWSTR text) {
        messages().push_back(std::to_string(type >> 24) + "|" + toUtf8(text));
        return 1;
    }
};

// Installs with a UI level and the system-component flag, checks files, the executable bit, typed
// registry values and the uninstall entry, then removes the product and requires the host to match
// the first snapshot exactly.
TEST_F(MsiEngineTest, InstallsIntoTargetAndRemovesByProductCodeLeavingNothing) {
    const std::string before = snapshot();
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi",
                                 u"TARGETDIR=\"C:\\Program Files\\Test App\" ARPSYSTEMCOMPONENT=1 UILevel=2"),
              0u);

    EXPECT_EQ(host.readFile(u"C:\\Program Files\\Test App\\App\\readme.txt"), "readme of the test application\n");
    EXPECT_EQ(host.readFile(u"C:\\Program Files\\Test App\\App\\conf\\settings.ini"), "settings=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(host.hostPath(u"C:\\Program Files\\Test App\\App\\tool.exe").c_str(), &st), 0);
    // tool.exe must have the owner's execute bit on the host side.
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    DWORD type = 0;
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"TestAppVersion"), u"OBR_3.3.6(3363)");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"TestAppVersionCode", &type), kCode);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\TestApp", u"Tool"),
              u"C:\\Program Files\\Test App\\App\\tool.exe");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\TestApp", u"Count", &type), std::u16string(1, 42));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kUninstall, u"DisplayName"), u"Test Application");
    // ARPSYSTEMCOMPONENT=1 on the command line becomes SystemComponent=1 under the uninstall key,
    // read back as a one-character string.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kUninstall, u"SystemComponent"), std::u16string(1, 1));
    // Default level and state on an installed product succeed without running an installation.
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_DEFAULT), 0u);

    ASSERT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT), 0u);
    EXPECT_EQ(snapshot(), before);
    // The second removal finds no registered product and returns 1605.
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT), 1605u);
}

TEST_F(MsiEngineTest, ListedInInstalledProgramsWithoutArpSystemComponent) {
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T"), 0u);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kUninstall, u"DisplayVersion"), u"1.2.3");
    // Without ARPSYSTEMCOMPONENT the uninstall key has no SystemComponent value at all.
    EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, kUninstall, u"SystemComponent"));
    // The same package again is a reinstall over the installed product.
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T"), 0u);
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT), 0u);
    EXPECT_FALSE(host.exists(u"C:\\T\\App\\readme.txt"));
}

// A file already at APP\README.TXT under a lower-case TARGETDIR must be overwritten in place: the
// listing keeps the existing upper-case spellings and holds no second readme, while new names take
// the package's case.
TEST_F(MsiEngineTest, ExistingNamesAreMatchedWithoutRegardToCase) {
    host.writeFile(u"C:\\T\\APP\\README.TXT", "old");
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\t"), 0u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(host.hostPath(u"C:\\T\\APP")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"README.TXT", "conf", "tool.exe"}));
    // Reading through the package's own spelling reaches the replaced file, which now holds the
    // package's contents instead of "old".
    EXPECT_EQ(host.readFile(u"C:\\T\\App\\readme.txt"), "readme of the test application\n");
    ASSERT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT), 0u);
    EXPECT_FALSE(host.exists(u"C:\\T\\App\\readme.txt"));
}

TEST_F(MsiEngineTest, ProgressMessagesInTheInstallersTextForm) {
    messages().clear();
    MsiSetExternalUIW(&MsiEngineTest::recordMessage, INSTALLLOGMODE_PROGRESS, this);
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T"), 0u);
    const auto& m = messages();
    ASSERT_GE(m.size(), 4u);
    for (const auto& line : m) EXPECT_EQ(line.rfind("10|1: ", 0), 0u) << line;  // progress kind only
    EXPECT_EQ(m.front(), "10|1: 0 2: 4 3: 0 4: 1");                             // script generation
    // The execution reset announces the total that the progress reports then add up to.
    long long total = -1, steps = 0;
    for (const auto& line : m) {
        // An execution reset has field 1 equal to 0 and field 4 equal to 0. Its total follows the
        // 11-character prefix "10|1: 0 2: ", and stoll stops at the next space. Reports with field
        // 1 equal to 2 count only after that reset, so "10|1: 2 2: 31" adds 31.
        if (line.rfind("10|1: 0 2: ", 0) == 0 && line.find(" 4: 0") != std::string::npos)
            total = std::stoll(line.substr(11));
        else if (total >= 0 && line.rfind("10|1: 2 2: ", 0) == 0)
            steps += std::stoll(line.substr(11));
    }
    // 31 and 11 match the lengths of the readme.txt and settings.ini contents expected in the
    // first test.
    EXPECT_GT(total, 31 + 5 + 11);
    // The increments must add up exactly to the announced total, with none lost or counted twice.
    EXPECT_EQ(steps, total);
    EXPECT_NE(std::find(m.begin(), m.end(), "10|1: 2 2: 31"), m.end());  // readme.txt's size
}

TEST_F(MsiEngineTest, HostFaultFailsThePackageRollsBackAndLogsTheCode) {
    // The msi_fail setting makes the TestApp install fail with 1603. The test checks that the
    // failure and its status are logged, and that rollback restores the earlier state, including a
    // file the package overwrote.
    host.addSetting("faults", "msi_fail", "TestApp 1603");
    // The log folder is made before the snapshot, so the log file is the only difference
    // afterwards.
    host.makeFolder(u"C:\\T\\Install");
    // A file the package would replace comes back when the installation is rolled back.
    host.writeFile(u"C:\\T\\App\\readme.txt", "mine");
    const std::string before = snapshot();
    messages().clear();
    MsiSetExternalUIW(&MsiEngineTest::recordMessage, INSTALLLOGMODE_PROGRESS, this);
    EXPECT_EQ(
        MsiInstallProductW(u"C:\\pkgs\\TestApp.msi",
                           u"TARGETDIR=\"C:\\T\" MsiLogging=v MsiLogFileLocation=\"C:\\T\\Install\\TestApp.log\""),
        1603u);
    const std::string log = host.readFile(u"C:\\T\\Install\\TestApp.log").value_or("");
    EXPECT_NE(log.find("Product: Test Application -- Installation failed."), std::string::npos) << log;
    EXPECT_NE(log.find("Installation success or error status: 1603."), std::string::npos) << log;
    // Rolled back with backward progress; only the log remains.
    EXPECT_NE(std::find_if(messages().begin(), messages().end(),
                           [](const std::string& s) { return s.find(" 3: 1 4: 0") != std::string::npos; }),
              messages().end());
    // The log is deleted before comparing, because it is the one file the failed install may
    // leave.
    std::filesystem::remove(host.hostPath(u"C:\\T\\Install\\TestApp.log"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(host.readFile(u"C:\\T\\App\\readme.txt"), "mine");
}

TEST_F(MsiEngineTest, VerboseLogOfASuccessfulInstall) {
    host.makeFolder(u"C:\\T\\Install");
    // Although MsiEnableLogW names x.log, only the log named on the command line is written, and
    // the quoted location containing a space is taken as one path.
    MsiEnableLogW(INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR | INSTALLLOGMODE_WARNING, u"C:\\T\\Install\\x.log",
                  0);
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi",
                                 u"TARGETDIR=\"C:\\T\" MsiLogging=v MsiLogFileLocation=\"C:\\T\\Install\\a b.log\""),
              0u);
    EXPECT_FALSE(host.exists(u"C:\\T\\Install\\x.log"));
    const std::string log = host.readFile(u"C:\\T\\Install\\a b.log").value_or("");
    // The verbose log must begin with its start banner; the listed markers may appear anywhere
    // after it.
    EXPECT_EQ(log.rfind("=== Verbose logging started: ", 0), 0u);
    for (const char* text : {"Action start ", "InstallFiles", "Property(S): TARGETDIR = C:\\T\\",
                             "Installation success or error status: 0.", "=== Logging stopped: "})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

// The outside folder's names, modes and contents.
std::string outsideSnapshot(const std::string& folder) {
    // lstat describes a link itself rather than its target, and the permission bits are printed in
    // octal, so a changed mode, content or link shows up in the comparison.
    std::ostringstream out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        out << e.path().string() << " " << std::oct << (st.st_mode & 07777) << std::dec;
        if (e.is_regular_file()) out << " " << std::ifstream(e.path()).rdbuf();
        out << "\n";
    }
    return out.str();
}

// A hard link at the log's location shares its file with one outside the host; a successful
// install must leave that file's contents and mode unchanged.
TEST_F(MsiEngineTest, TheLogIsNeverWrittenThroughAHardLinkToAFileOutside) {
    const std::string outside = host.dir() + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "outside";
    host.makeFolder(u"C:\\T\\Install");
    std::filesystem::create_hard_link(outside + "/secret.txt", host.hostPath(u"C:\\T\\Install\\TestApp.log"));
    const std::string before = outsideSnapshot(outside);
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi",
                                 u"TARGETDIR=C:\\T MsiLogging=v MsiLogFileLocation=C:\\T\\Install\\TestApp.log"),
              0u);
    EXPECT_EQ(outsideSnapshot(outside), before);
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT), 0u);
    std::filesystem::remove_all(outside);
}

// The target folder swapped with a link leading out while packages install into it: every folder the installer
// makes and every file it writes goes through the descriptor its confinement walk ended on.
TEST_F(MsiEngineTest, InstallsRacingAFolderSwappedWithALinkNeverWriteOutside) {
    // outside sits next to the host's folder, beyond the drives tree that the installer writes
    // into.
    const std::string outside = host.dir() + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "outside";
    const std::string c = host.dir() + "/drives/C";
    std::filesystem::create_directory(c + "/T");
    // C:\swap is a symlink to outside. The swapper thread keeps exchanging it with C:\T, so at any
    // moment C:\T may be the real folder or the link.
    std::filesystem::create_directory_symlink(outside, c + "/swap");
    const std::string before = outsideSnapshot(outside);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        // renameat2 with RENAME_EXCHANGE swaps both names atomically, so neither name is ever
        // missing; each success counts one swap.
        while (!stop.load())
            if (::renameat2(AT_FDCWD, (c + "/T").c_str(), AT_FDCWD, (c + "/swap").c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
    });
    // Thirty install and removal rounds give a swap many chances to land mid-install. Removal runs
    // only after a successful install, and failed installs are allowed.
    for (int i = 0; i < 30; ++i) {
        if (MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T\\Target") == 0)
            MsiConfigureProductW(kCode, INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT);
    }
    stop = true;
    swapper.join();
    // At least one swap must have happened, or the race was never exercised.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(outsideSnapshot(outside), before);
    std::filesystem::remove_all(outside);
}

TEST_F(MsiEngineTest, ResultCodes) {
    // Each failure code in turn: a missing package 1619, a file that is not a package 1620, an
    // unterminated quote 1639, an unknown product code 1605, a malformed code 87, and another
    // package with an installed product's code 1638.
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\Missing.msi", u""), 1619u);
    host.writeFile(u"C:\\pkgs\\Broken.msi", "not a package");
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\Broken.msi", u""), 1620u);
    // The quote before C:\T is never closed.
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=\"C:\\T"), 1639u);
    EXPECT_EQ(
        MsiConfigureProductW(u"{00000000-0000-0000-0000-000000000000}", INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT),
        1605u);
    EXPECT_EQ(MsiConfigureProductW(u"not-a-code", INSTALLLEVEL_MAXIMUM, INSTALLSTATE_ABSENT), 87u);
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T"), 0u);
    // Another package of the same product code.
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestAppOther.msi", u"TARGETDIR=C:\\T"), 1638u);
}

TEST_F(MsiEngineTest, MsiexecInstallsAndRemoves) {
    // msiexecMain takes argv like a process; args keeps the strings alive while their buffers are
    // passed.
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return vantu::msi::msiexecMain(int(argv.size()), argv.data());
    };
    EXPECT_EQ(run({"msiexec.exe", "/i", "C:\\pkgs\\TestApp.msi", "TARGETDIR=C:\\Program Files\\X", "/qn"}), 0);
    EXPECT_TRUE(host.exists(u"C:\\Program Files\\X\\App\\readme.txt"));
    EXPECT_EQ(run({"msiexec.exe", "/x", toUtf8(kCode), "/qn"}), 0);
    EXPECT_FALSE(host.exists(u"C:\\Program Files\\X\\App\\readme.txt"));
    EXPECT_EQ(run({"msiexec.exe", "/x", toUtf8(kCode), "/qn"}), 1605);
    EXPECT_EQ(run({"msiexec.exe", "/i", "C:\\pkgs\\TestApp.msi", "/qn"}), 0);
    // The switch is matched without regard to case and the product code may follow /X directly;
    // without /qn the removal still completes.
    EXPECT_EQ(run({"MsiExec.exe", "/X" + toUtf8(kCode)}), 0);
    // A command with no /i or /x, or /i with no package, is rejected with 1639.
    EXPECT_EQ(run({"msiexec.exe", "/qn"}), 1639);
    EXPECT_EQ(run({"msiexec.exe", "/i"}), 1639);
}

// The registry phase is one change of the hives: an installer ended in the middle of it (killed at its first write
// into the package's second key, after two values of its first) leaves none of its values, and a phase that fails
// leaves the hive files as they were, never rewritten.
TEST_F(MsiEngineTest, TheRegistryPhaseWritesAllItsValuesOrNone) {
    HKEY k = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        0);
    RegCloseKey(k);
    const std::string hive = host.dir() + "/registry/HKLM.reg";
    struct Case {
        const char* name;
        const char* fault;
    } cases[] = {{"ended", "registry_end_on_write"}, {"failed", "registry_readonly"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case arms one fault on the TestApp key and removes it at the end of its round, so
        // the second case runs without the first one's fault.
        host.addSetting("faults", c.fault, "HKLM\\SOFTWARE\\VANTU\\TestApp");
        const std::string before = snapshot();
        struct stat was {};
        ASSERT_EQ(::stat(hive.c_str(), &was), 0);
        vantu::test::ChildProcess installer([](vantu::test::ChildChannel&) {
            // The installer runs in a child so it can be killed. An exit status keeps only 8 bits,
            // so the result is masked: 1603 & 0xFF is 67.
            return int(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T") & 0xFF);
        });
        const auto status = installer.wait(60000);
        // The ended case expects the child killed by SIGKILL, reported as 128 + SIGKILL; the
        // failed case expects 67.
        EXPECT_EQ(status, std::string(c.fault) == "registry_end_on_write" ? 128 + SIGKILL : 1603 & 0xFF);
        struct stat is {};
        ASSERT_EQ(::stat(hive.c_str(), &is), 0);
        // An unchanged inode shows the hive file was not replaced by a new file.
        EXPECT_EQ(is.st_ino, was.st_ino) << "the machine's hive was rewritten";
        HKEY vantu = nullptr;
        // SOFTWARE\VANTU must be absent in both cases, even though the ended case had already
        // written two values of the first key.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &vantu), ERROR_FILE_NOT_FOUND);
        // Only the failed case compares the whole snapshot.
        if (std::string(c.fault) == "registry_readonly") {
            EXPECT_EQ(snapshot(), before);
        }
        vantu::host::HostSettings::update([&](vantu::host::HostSettings& s) { s.remove("faults", c.fault); });
    }
}

// One installation or removal at a time: while another process holds the installer's execution mutex, an install
// and a removal, through the calls or through msiexec, fail with 1618 and change nothing.
TEST_F(MsiEngineTest, SecondInstallationAtTheSameTimeFailsWith1618) {
    // The product is installed first so the removals below have a product to refuse.
    ASSERT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\T"), 0u);
    vantu::test::ChildProcess running([](vantu::test::ChildChannel& channel) {
        // The child creates and owns the execution mutex, reports whether it got it, then holds it
        // until told to release or until its 60-second wait ends.
        HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Global\\_MSIExecute");
        channel.send(mutex ? "holding" : "failed");
        channel.receive(60000);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return 0;
    });
    ASSERT_EQ(running.receive(), std::optional<std::string>("holding"));
    const std::string before = snapshot();
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\TestApp.msi", u"TARGETDIR=C:\\Other"), 1618u);
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT), 1618u);
    std::vector<std::string> args = {"msiexec.exe", "/x", toUtf8(kCode), "/qn"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(vantu::msi::msiexecMain(int(argv.size()), argv.data()), 1618);
    // A query needs no execution.
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_DEFAULT), 0u);
    EXPECT_EQ(snapshot(), before);
    running.send("release");
    EXPECT_EQ(running.wait(), std::optional<int>(0));
    // Once the child releases and exits with 0, the same removal succeeds.
    EXPECT_EQ(MsiConfigureProductW(kCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT), 0u);
}

// A package shaped like a product's documentation, made with wixl-heat from a generated tree of files in nested
// folders (two pairs of names differ only in case); the large form of it is measured in bench/.
class MsiTreePackageTest : public MsiEngineTest {
protected:
    // Each test gets a fresh tree of 240 files in 40 folders under the host's work folder and a
    // package built from it at C:\pkgs\Docs.msi; files holds the tree's relative paths.
    void SetUp() override {
        MsiEngineTest::SetUp();
        tree = host.dir() + "/work/tree";
        vantu::test::DocumentTreeShape shape;
        shape.files = 240;
        shape.folders = 40;
        files = vantu::test::writeDocumentTree(tree, shape);
        ASSERT_TRUE(vantu::test::buildDocumentPackage(tree, host.hostPath(u"C:\\pkgs\\Docs.msi")));
    }

    // The relative paths of the tree grouped by their folded form, as Windows sees them.
    std::map<std::string, std::vector<std::string>> groups() const {
        // Folding is ASCII lower case, so names that differ only in case share one key; for
        // example "A/x.txt" and "a/X.txt" both map to "a/x.txt".
        std::map<std::string, std::vector<std::string>> out;
        for (const auto& f : files) {
            std::string folded = f;
            for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
            out[folded].push_back(f);
        }
        return out;
    }

    std::string tree;
    std::vector<std::string> files;
};

TEST_F(MsiTreePackageTest, EveryFileArrivesWithItsBytesAndRemovalLeavesNothing) {
    const std::string before = snapshot();
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return vantu::msi::msiexecMain(int(argv.size()), argv.data());
    };
    ASSERT_EQ(run({"msiexec.exe", "/i", "C:\\pkgs\\Docs.msi", "TARGETDIR=C:\\Program Files\\Vantu", "/qn"}), 0);

    const std::string installed = host.hostPath(u"C:\\Program Files\\Vantu\\Docs");
    size_t onDisk = 0;
    // is_regular_file converts to 0 or 1, so only files are counted.
    for (const auto& e : std::filesystem::recursive_directory_iterator(installed)) onDisk += e.is_regular_file();
    const auto byName = groups();
    // The number of files on disk must equal the number of folded names, because case-only
    // variants land in one file.
    EXPECT_EQ(onDisk, byName.size());
    size_t merged = 0;
    for (const auto& [folded, names] : byName) {
        // Names that differ only in case are one file, holding the bytes of one of them.
        const std::string path = "C:\\Program Files\\Vantu\\Docs\\" + names.front();
        std::u16string winPath = vantu::host::fromUtf8(path);
        // Tree paths use '/', which is turned into the host's backslashes.
        for (auto& c : winPath)
            if (c == u'/') c = u'\\';
        const auto got = host.readFile(winPath);
        ASSERT_TRUE(got) << path;
        bool matches = false;
        // Whichever variant's bytes won, the file must equal one of them.
        for (const auto& n : names) matches = matches || *got == readAll(tree + "/" + n);
        EXPECT_TRUE(matches) << path;
        merged += names.size() > 1;
    }
    // Exactly two groups hold more than one name: the two case-only pairs in the generated tree.
    EXPECT_EQ(merged, 2u);

    ASSERT_EQ(run({"msiexec.exe", "/x", vantu::test::kDocumentTreeProductCode, "/qn"}), 0);
    std::filesystem::remove_all(host.dir() + "/work");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MsiTreePackageTest, DamagedCabinetRollsBackTheFilesWrittenSoFar) {
    // Bytes late in the package fall in the cabinet's compressed data, after the first files were written.
    const std::string msi = host.hostPath(u"C:\\pkgs\\Docs.msi");
    std::string bytes = readAll(msi);
    // At least 40000 bytes keeps the 4096 inverted bytes, starting at three quarters, inside the
    // file: for 40000 bytes they span 30000 to 34095.
    ASSERT_GT(bytes.size(), 40000u);
    // Each byte is inverted, so every byte in the range differs from its old value.
    for (size_t i = bytes.size() * 3 / 4; i < bytes.size() * 3 / 4 + 4096; ++i) bytes[i] = char(~bytes[i]);
    std::ofstream(msi, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove_all(host.dir() + "/work");
    // The snapshot is taken after the damaged package is written back, so that change is not
    // counted.
    const std::string before = snapshot();

    host.makeFolder(u"C:\\Logs");
    EXPECT_EQ(MsiInstallProductW(u"C:\\pkgs\\Docs.msi",
                                 u"TARGETDIR=C:\\T MsiLogging=v MsiLogFileLocation=C:\\Logs\\Docs.log"),
              1603u);
    const std::string log = host.readFile(u"C:\\Logs\\Docs.log").value_or("");
    // The log must show a file copy executed before the error, so files were written before
    // rollback restored the snapshot.
    EXPECT_NE(log.find("Executing op: FileCopy("), std::string::npos) << log;
    EXPECT_NE(log.find("Error 1335."), std::string::npos) << log;
    // The log folder is deleted before comparing, because it was made after the snapshot.
    std::filesystem::remove_all(host.hostPath(u"C:\\Logs"));
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
