// The host dialog's decisions that the client product's build never reaches: another OEM code's message, another
// program type's lowest state, and the flow of program types 0 and 128.
#include <gtest/gtest.h>

#include <string>

#include "Y4Foundation/Y4String.h"
#include "installer/flow/InstallDlg.h"
#include "installer/worker/ComponentStates.h"
#include "oKALService/ProductIdentity.h"
#include "platform/win/Registry.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"

namespace {

// Creates the HKLM key if needed and stores a REG_SZ value. The size includes the terminating
// null: u"C:\\oBRI" has 7 characters and takes 16 bytes.
void setString(const char16_t* key, const char16_t* name, const std::u16string& value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(k);
}

// Stores a four-byte REG_DWORD under HKLM, creating the key if needed.
void setDword(const char16_t* key, const char16_t* name, DWORD value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(k);
}

// rfind with position 0 is a prefix test, so only lines beginning "open " count, and then only
// when they contain the given text.
bool opened(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.rfind("open ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
}

// Restores the globals the tests change, lowestState and InstallMode, to kStateTooOld and 4 so the
// next test starts from the same values.
class InstallDlgTest : public vantu::test::HostTest {
protected:
    void TearDown() override {
        Zorv::componentStates().lowestState = Zorv::kStateTooOld;
        Zorv::InstallMode = 4;
    }
};

TEST_F(InstallDlgTest, AnotherFamilyProductUnderOemCode34NamesBothProductsInKorean) {
    // Holds the product identity at OEM code 34 for this test, while the registry marks another
    // family product as installed.
    Zorv::ScopedProductIdentity identity(34, 7);
    setString(u"SOFTWARE\\VANTU", u"TiwaneVersion", u"TWN_1.0.0(1)");
    setDword(u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", u"OEM", 0);
    setDword(u"SOFTWARE\\VANTU\\VANTU_Launcher\\UI", u"TYPE", 0);
    std::string own = Zorv::ProductIdentity(34, 7).displayName().toUtf8();
    std::string other = Zorv::ProductIdentity(0, 0).displayName().toUtf8();
    // The "\\r\\n" stays as a literal backslash-r backslash-n in the expected text, not a line
    // break.
    std::string message =
        own + " 설치를 진행할 수 없습니다.\\r\\n기존에 설치된 " + other + " 를 먼저 제거하여 주십시오.";
    vantu::test::ScriptedUi ui("dialog *\nexpect 100 Another product is already installed.\nexpect 101 \"" + message +
                               "\"\nclick 103\n");
    Zorv::InstallDlg dlg;
    bool known = true, upgrade = true;
    CString folder;
    EXPECT_FALSE(dlg.decideMode(known, upgrade, folder));
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_FALSE(upgrade);
}

TEST_F(InstallDlgTest, OtherProgramTypesTakeTheLowestStateOfTheSameVersion) {
    setString(u"SOFTWARE\\VANTU", u"oBRIVersion", u"OBR_3.3.6(3363)");
    setString(u"SOFTWARE\\VANTU", u"Path", u"C:\\oBRI");
    // kStateNewer applies only to program types other than the default; the first block shows the
    // default type still treats the installed version as the same.
    Zorv::componentStates().lowestState = Zorv::kStateNewer;
    {
        // The client product keeps the same version: the folder is known.
        vantu::test::ScriptedUi ui("");
        Zorv::InstallDlg dlg;
        bool known = false, upgrade = true;
        CString folder;
        EXPECT_TRUE(dlg.decideMode(known, upgrade, folder));
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_TRUE(known);
        EXPECT_EQ(folder, CString(u"C:\\oBRI"));
    }
    // Types 2 and 0 both take lowestState and refuse with the higher-version alert.
    for (int32_t type : {2, 0}) {
        vantu::test::ScriptedUi ui(
            "dialog oBRI\nexpect 100 A higher version of the product is already installed.\n"
            "click 103\n");
        Zorv::InstallDlg dlg;
        dlg.programType = type;
        bool known = false, upgrade = false;
        CString folder;
        EXPECT_FALSE(dlg.decideMode(known, upgrade, folder)) << type;
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
    }
}

TEST_F(InstallDlgTest, ProgramTypeZeroSkipsTheWizardAndNeedsAKnownFolder) {
    {
        // Nothing installed: no folder to work on, the run ends after the language.
        vantu::test::ScriptedUi ui("dialog Setup Language Selector\nenter\n");
        Zorv::InstallDlg dlg;
        dlg.programType = 0;
        Zorv::InstallMode = 0;
        dlg.run();
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_FALSE(host.exists(u"C:\\oBRI"));
    }
    // Later lines show the staging folder is named "3.3.6(OBR3363)" for this registry version.
    setString(u"SOFTWARE\\VANTU", u"oBRIVersion", u"OBR_3.3.6(3363)");
    setString(u"SOFTWARE\\VANTU", u"Path", u"C:\\oBRI");
    Zorv::componentStates().lowestState = Zorv::kStateSame;
    // The same version with its folder: no page, the migration and the staging folder, then the registry step,
    // which ends silently without "ProgramTypes".
    vantu::test::ScriptedUi ui("dialog Setup Language Selector\nenter\n");
    Zorv::InstallDlg dlg;
    dlg.programType = 0;
    Zorv::InstallMode = 0;
    dlg.run();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_FALSE(opened(ui.transcript(), "dialog 137"));
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Install\\3.3.6(OBR3363)"));
    // Program type 0 never reaches the database check, so its trace text is absent.
    EXPECT_EQ(host.trace().find("the database check"), std::string::npos);
    // The migration ran: without an old configuration file it only makes the profile folder.
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Server\\profile"));
}

TEST_F(InstallDlgTest, ProgramType128RunsTheWizardWithoutTheDatabaseCheck) {
    vantu::test::ScriptedUi ui(
        "dialog Setup Language Selector\nenter\n"
        "dialog oBRI\nexpect 1008 Welcome to the oBRI Brevin Service Setup Wizard\nclick 1\n"
        "dialog oBRI\nexpect 1008 Select Installation Folder\nclick 1\n"
        "dialog oBRI\nexpect 1008 Confirm Installation\nclick 1\n"
        // This test's program has no package archives beside it.
        "dialog oBRI\nexpect 100 Data unpack failed.\nclick 103\n",
        10000);
    Zorv::InstallDlg dlg;
    dlg.programType = 128;
    Zorv::InstallMode = 4;
    dlg.run();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    // Program type 128 goes through the wizard pages yet never reaches the database check.
    EXPECT_EQ(host.trace().find("the database check"), std::string::npos);
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Server\\profile"));
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Install\\3.3.6(OBR3363)"));
}

}  // namespace
