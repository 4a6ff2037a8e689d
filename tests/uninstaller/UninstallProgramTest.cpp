// The removal thread's steps one by one on a fresh host: progress, product codes, registry tree, folders and the
// auto-start shortcuts of every profile.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installer/shared/PackageUtil.h"
#include "platform/host/Utf.h"
#include "platform/win/Registry.h"
#include "tests/support/ShellLinkWriter.h"
#include "tests/support/StandInHost.h"
#include "tests/support/TestHost.h"
#include "uninstaller/CUninstallApp.h"
#include "uninstaller/UninstallProgram.h"

namespace {

using Zorv::UninstallProgram;

// The percent is truncated, never rounded (1/3 gives 33, 2/3 gives 66), never below 1 even with
// nothing removed or nothing to remove, and capped at 100 once removed reaches toRemove.
TEST(UninstallProgramProgress, PercentOfProductsRemoved) {
    struct Case {
        uint16_t removed, toRemove, percent;
    } cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 100}, {2, 1, 100}, {1, 0, 100}, {1, 2, 50}, {1, 3, 33}, {2, 3, 66}};
    for (const auto& c : cases)
        EXPECT_EQ(UninstallProgram::progressPercent(c.removed, c.toRemove), c.percent)
            << c.removed << "/" << c.toRemove;
}

TEST(UninstallProgramResult, OnlyDoneNotInstalledAndRestartCountAsRemoved) {
    // These are the well-known msiexec results for success, unknown product and the two reboot
    // cases; cancel, fatal error, another install running and a bad command line count as
    // failures, as does any other value.
    for (int64_t code : {0, 1605, 3010, 1641}) EXPECT_TRUE(UninstallProgram::removalSucceeded(code)) << code;
    for (int64_t code : {-1, 1, 1602, 1603, 1618, 1639}) EXPECT_FALSE(UninstallProgram::removalSucceeded(code)) << code;
}

class UninstallProgramTest : public vantu::test::HostTest {
protected:
    // installFolder is a global that every removal step reads; TearDown empties it so later tests
    // start without one.
    void SetUp() override { theUninstallApp.installFolder = Zorv::Y4String(u"C:\\Program Files\\oBRI"); }
    void TearDown() override { theUninstallApp.installFolder = Zorv::Y4String(); }

    static void setString(HKEY root, const WCHAR* key, const WCHAR* name, const WCHAR* value) {
        // Zero is the registry success code.
        ASSERT_EQ(Zorv::writeRegistryString(root, key, name, value), 0u);
    }
    static bool keyExists(HKEY root, const WCHAR* key) {
        HKEY k = nullptr;
        // Opens for reading only and closes at once: the key's existence is the whole answer.
        if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != 0) return false;
        RegCloseKey(k);
        return true;
    }
};

TEST_F(UninstallProgramTest, ProductCodesAreReadAndCounted) {
    UninstallProgram remover;
    // With no version code recorded nothing counts as a product to remove.
    EXPECT_EQ(remover.countProductsToRemove(), 0);
    EXPECT_FALSE(UninstallProgram::readVersionCode(u"oBRI"));
    setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"oBRIVersionCode", u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60}");
    std::u16string code;
    // The code is read from the value named after the product plus "VersionCode" under HKLM
    // SOFTWARE\VANTU; the earlier call shows the out pointer may be left out.
    EXPECT_TRUE(UninstallProgram::readVersionCode(u"oBRI", &code));
    EXPECT_EQ(code, u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60}");
    EXPECT_EQ(remover.countProductsToRemove(), 1);
    EXPECT_FALSE(UninstallProgram::readVersionCode(u"BrevinService"));
    // A value name that would not fit the buffer is not looked up.
    EXPECT_FALSE(UninstallProgram::readVersionCode(std::u16string(260, u'x').c_str()));
}

TEST_F(UninstallProgramTest, ProductRegistryGoesFromBothHives) {
    setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", u"OEM", u"0");
    setString(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", u"LANGUAGE", u"1");
    setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\oBRI", u"Keep", u"1");
    // The whole SOFTWARE\VANTU tree goes from both the machine and the user hive, while the
    // sibling SOFTWARE\oBRI key stays.
    EXPECT_TRUE(UninstallProgram::deleteProductRegistry());
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, u"SOFTWARE\\VANTU"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\oBRI"));
    // The user's tree is gone already: false, and the machine's tree still goes.
    setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"Path", u"C:\\x");
    // A failure in one hive does not stop the other, and any failure makes the result false.
    EXPECT_FALSE(UninstallProgram::deleteProductRegistry());
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU"));
}

TEST_F(UninstallProgramTest, ProductFoldersGoOnlyWhenEmpty) {
    host.makeFolder(u"C:\\Program Files\\oBRI\\Server");
    host.writeFile(u"C:\\Program Files\\oBRI\\Client\\user.ini", "x");
    host.makeFolder(u"C:\\Program Files\\oBRI\\Install\\Empty");
    // An empty or null name is refused before any path is built.
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u""));
    EXPECT_FALSE(UninstallProgram::removeProductFolder(nullptr));
    // A name is a subfolder of the install folder, removed only while empty.
    EXPECT_TRUE(UninstallProgram::removeProductFolder(u"Server"));
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u"Server"));   // gone already
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u"Client"));   // holds a file
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u"Install"));  // holds a folder
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u"~!@#$%^&*()_+VANTUROOT"));
    EXPECT_FALSE(host.exists(u"C:\\Program Files\\oBRI\\Server"));
    EXPECT_TRUE(host.exists(u"C:\\Program Files\\oBRI\\Client\\user.ini"));
    EXPECT_TRUE(host.exists(u"C:\\Program Files\\oBRI\\Install\\Empty"));

    // Emptied behind the uninstaller's back, since removeProductFolder never deletes contents.
    std::filesystem::remove_all(host.hostPath(u"C:\\Program Files\\oBRI\\Client"));
    std::filesystem::remove_all(host.hostPath(u"C:\\Program Files\\oBRI\\Install"));
    // The token names the install folder itself: it goes once empty, and its parent is kept.
    EXPECT_TRUE(UninstallProgram::removeProductFolder(u"~!@#$%^&*()_+VANTUROOT"));
    EXPECT_FALSE(host.exists(u"C:\\Program Files\\oBRI"));
    EXPECT_TRUE(host.exists(u"C:\\Program Files"));

    // Without an install folder nothing is touched, the drive root least of all.
    theUninstallApp.installFolder = Zorv::Y4String();
    host.makeFolder(u"C:\\Server");
    // With no install folder, C:\Server is not reached by resolving the name against the drive
    // root.
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u"Server"));
    EXPECT_FALSE(UninstallProgram::removeProductFolder(u"~!@#$%^&*()_+VANTUROOT"));
    EXPECT_TRUE(host.exists(u"C:\\Server"));
}

class StartupShortcutTest : public UninstallProgramTest {
protected:
    // Appended to each profile folder under C:\Users to get that profile's startup folder.
    static constexpr const char16_t* kStartup =
        u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    static constexpr const char16_t* kCommon = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";

    // Writes a minimal link whose only target is the narrow local base path.
    void link(const std::u16string& path, const std::string& target) const {
        vantu::test::ShellLinkSpec spec;
        spec.localBasePath = target;
        host.writeFile(path, vantu::test::shellLinkBytes(spec));
    }
};

TEST_F(StartupShortcutTest, ClientShortcutsGoFromEveryProfileAndTheCommonFolder) {
    const std::u16string user = std::u16string(u"C:\\Users\\User") + kStartup;
    const std::u16string other = std::u16string(u"C:\\Users\\Other") + kStartup;
    // Removal goes by the target's file name, with or without ".exe" and in any letter case,
    // wherever it lives: the D: link and the common link without an extension both go, while
    // "D4UzidivChecker.exe" and notepad stay.
    link(user + u"\\oBRI.lnk", "C:\\Program Files\\oBRI\\Client\\d4uzidiv.EXE");
    link(user + u"\\Notes.lnk", "C:\\Windows\\notepad.exe");
    link(other + u"\\Client.LNK", "D:\\Elsewhere\\D4Uzidiv.exe");
    link(other + u"\\Checker.lnk", "C:\\Program Files\\oBRI\\Client\\D4UzidivChecker.exe");
    // A file that does not parse as a link is kept and does not stop the scan.
    host.writeFile(other + u"\\broken.lnk", "not a link");
    link(std::u16string(kCommon) + u"\\oBRI.lnk", "C:\\Program Files\\oBRI\\Client\\D4Uzidiv");
    // A profile without a Startup folder, and a plain file beside the profiles.
    host.makeFolder(u"C:\\Users\\Public\\Documents");
    host.writeFile(u"C:\\Users\\desktop.ini", "x");

    UninstallProgram::removeStartupShortcuts();
    EXPECT_FALSE(host.exists(user + u"\\oBRI.lnk"));
    EXPECT_FALSE(host.exists(other + u"\\Client.LNK"));
    EXPECT_FALSE(host.exists(std::u16string(kCommon) + u"\\oBRI.lnk"));
    EXPECT_TRUE(host.exists(user + u"\\Notes.lnk"));
    EXPECT_TRUE(host.exists(other + u"\\Checker.lnk"));
    EXPECT_TRUE(host.exists(other + u"\\broken.lnk"));
    EXPECT_TRUE(host.exists(u"C:\\Users\\Public\\Documents"));
}

TEST_F(StartupShortcutTest, StartupOutsideTheProfileCleansOnlyItAndTheCommonFolder) {
    const std::u16string other = std::u16string(u"C:\\Users\\Other") + kStartup;
    link(u"C:\\Roaming\\Startup\\oBRI.lnk", "C:\\Program Files\\oBRI\\Client\\D4Uzidiv.exe");
    // The user's startup folder is moved outside its profile, so the profile scan has no layout to
    // follow.
    host.setSetting("folders", "7", "C:\\Roaming\\Startup");
    link(other + u"\\oBRI.lnk", "C:\\Program Files\\oBRI\\Client\\D4Uzidiv.exe");
    link(std::u16string(kCommon) + u"\\oBRI.lnk", "C:\\Program Files\\oBRI\\Client\\D4Uzidiv.exe");

    UninstallProgram::removeStartupShortcuts();
    EXPECT_FALSE(host.exists(u"C:\\Roaming\\Startup\\oBRI.lnk"));
    EXPECT_FALSE(host.exists(std::u16string(kCommon) + u"\\oBRI.lnk"));
    // Where other profiles keep theirs is unknown: left alone.
    EXPECT_TRUE(host.exists(other + u"\\oBRI.lnk"));
}

// Only a braced product code reaches the msiexec command line; a code that is not installed counts as removed, and
// any other recorded code is a removal that failed: the product stays.
TEST(UninstallProgramProduct, OnlyABracedGuidIsHandedToMsiexec) {
    vantu::test::StandInHost sih;
    struct Case {
        const char16_t* code;
        bool started;
    } cases[] = {
        {u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60} /i C:\\x.msi", false},
        {u"5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60", false},
        {u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F6G}", false},
        {u"{5C0B7A3E+8E41-4D6B-9F2A-3B1C0D4E5F60}", false},
        {u"", false},
        {u"{5c0b7a3e-8e41-4d6b-9f2a-3b1c0d4e5f60}", true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Zorv::writeRegistryString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", u"oBRIVersionCode", c.code), 0u);
        const size_t before = sih.commandLines().size();
        UninstallProgram remover;
        remover.uninstallProduct(u"oBRI");
        const auto lines = sih.commandLines();
        ASSERT_EQ(lines.size(), before + (c.started ? 1 : 0)) << vantu::host::toUtf8(c.code);
        if (c.started) {
            // The code is handed over exactly as read, in lower case here, between "/x" and the
            // silent "/qn" switch.
            EXPECT_EQ(lines.back(), "msiexec /x " + vantu::host::toUtf8(c.code) + " /qn");
        }
        // Not installed (1605) leaves nothing to keep; a code msiexec never saw leaves the product installed.
        EXPECT_EQ(remover.removalFailed(), !c.started) << vantu::host::toUtf8(c.code);
    }
}

}  // namespace
