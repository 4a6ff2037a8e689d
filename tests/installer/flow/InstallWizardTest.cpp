// The wizard's pages on their own: the operations the welcome page offers, the folder page's Browse, and the
// disk-space view that edition 7 never shows.
#include <gtest/gtest.h>

#include <string>

#include "installer/flow/InstallDlg.h"
#include "installer/pages/DiskSpaceDlg.h"
#include "installer/pages/InstallFolderDlg.h"
#include "installer/pages/WelcomeDlg.h"
#include "oKALService/ProductIdentity.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"

namespace {

using Zorv::DiskSpaceDlg;
using Zorv::WelcomeDlg;

// Returns the first transcript line that contains text anywhere in it, or an empty string when no
// line does, so callers can test the result against "" or search inside it.
std::string lineWith(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return line;
    return {};
}

class InstallWizardTest : public vantu::test::HostTest {};

// Each row builds the page from the operations offered for one overall state and upgrade flag,
// presses Next, and checks the radios the page listed and the install mode that Next stored.
TEST_F(InstallWizardTest, WelcomePageOffersTheOperationsOfTheStateTable) {
    struct Row {
        int32_t overall;
        bool upgrade;
        std::vector<std::string> radios;  // transcript lines' starts
        int32_t mode;                     // chosen with Next
    };
    const Row rows[] = {
        {0, false, {"2059 radio \"Install\" at 20,140 200x15 checked hidden"}, 0},
        {0, true, {"2059 radio \"Install\" at 20,140 200x15 checked hidden"}, 0},
        {1,
         false,
         {"2059 radio \"Install\" at 20,140 200x15 checked", "2060 radio \"Repair\" at 20,160 200x15",
          "2061 radio \"Remove\" at 20,180 200x15"},
         0},
        {1, true, {"2059 radio \"Install/Upgrade\" at 20,140 200x15 checked hidden"}, 0},
        {2, false, {"2060 radio \"Repair\" at 20,140 200x15 checked", "2061 radio \"Remove\" at 20,160 200x15"}, 1},
        {2, true, {"2059 radio \"Upgrade\" at 20,140 200x15 checked hidden"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.overall) + (row.upgrade ? " upgrade" : ""));
        // The mode is reset to 4 before every row, so a row's expected mode can only come from the
        // page's own Next handling and never from the row before it.
        Zorv::InstallMode = 4;
        // The script waits for the page titled oBRI and clicks control 1, the Next button, so the
        // page always ends with kNext.
        vantu::test::ScriptedUi ui("dialog oBRI\nclick 1\n");
        WelcomeDlg page(WelcomeDlg::offeredOperations(row.overall, row.upgrade), 4096);
        page.DoModal();
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        EXPECT_EQ(page.result(), Zorv::BaseInstallDlg::kNext);
        for (const std::string& radio : row.radios) EXPECT_NE(lineWith(ui.transcript(), radio + "\n").size(), 1u);
        for (const std::string& radio : row.radios) {
            // The radio is looked up by the part of its expected line before " at " (its id, kind
            // and label), and the whole expected text, with its place and its checked or hidden
            // state, must then appear in that line.
            std::string line = lineWith(ui.transcript(), radio.substr(0, radio.find(" at ")));
            EXPECT_NE(line.find(radio), std::string::npos) << line;
        }
        EXPECT_EQ(Zorv::InstallMode, row.mode);
    }
}

// InstallMode 2 makes the page open with Remove checked; ticking Repair (2060) and pressing Next
// must then store 1.
TEST_F(InstallWizardTest, WelcomePageKeepsTheModeChosenBeforeAndFollowsTheRadios) {
    Zorv::InstallMode = 2;
    {
        vantu::test::ScriptedUi ui(
            "dialog oBRI\nexpect 1008 Welcome to the oBRI Brevin Service Setup Wizard\n"
            "tick 2060\nclick 1\n");
        WelcomeDlg page(WelcomeDlg::offeredOperations(2, false), 128);
        page.DoModal();
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        // The opening listing shows Remove checked, which only the mode set before the page can
        // have chosen, since the script ticks Repair afterwards.
        EXPECT_NE(lineWith(ui.transcript(), "2061 radio \"Remove\" at 20,160 200x15 checked"), "");
    }
    EXPECT_EQ(Zorv::InstallMode, 1);
}

TEST_F(InstallWizardTest, BrowseTakesTheFolderChosenInTheShellsBrowser) {
    // The folder has to exist on the host so that the shell's browser can walk C:\, Apps and Video
    // in its tree.
    host.makeFolder(u"C:\\Apps\\Video");
    // Round one picks C:\Apps\Video in the tree and confirms it into field 1001; the last round
    // cancels the browser (2), which leaves C:\Apps in place, and then cancels the page.
    vantu::test::ScriptedUi ui(
        "dialog oBRI\nclick 1002\n"
        "dialog Browse For Folder\nexpect 103 \"\"\nselect 101 C:\\\nselect 101 Apps\nselect 101 Video\n"
        "expect 104 C:\\Apps\\Video\nclick 1\n"
        "wait\nexpect 1001 C:\\Apps\\Video\nclick 1002\n"
        // A typed name is taken below the folder shown; one that does not exist keeps the browser open, and says why.
        "dialog Browse For Folder\nselect 101 C:\\\ntype 103 Nothing\nclick 1\nexpect 104 C:\\\n"
        "expect 105 \"The folder \\\"C:\\\\Nothing\\\" does not exist.\"\ntype 103 Apps\n"
        "click 1\n"
        "wait\nexpect 1001 C:\\Apps\nclick 1002\n"
        "dialog Browse For Folder\nclick 2\n"
        "wait\nexpect 1001 C:\\Apps\nclick 2\n",
        10000);
    Zorv::InstallFolderDlg page(false, u"C:\\oBRI", 4096, Zorv::kOBRI, 0);
    page.DoModal();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    // Browsing changes the folder field but never ends the page, so the final Cancel click alone
    // decides the result.
    EXPECT_EQ(page.result(), Zorv::BaseInstallDlg::kCancel);
}

// Drives are listed in letter order C, D, E, and only the target drive gets a Required value;
// every other drive shows 0KB.
TEST_F(InstallWizardTest, DiskSpaceViewListsEveryDriveWithTheTargetsNeed) {
    vantu::host::HostOptions o;
    o.extraDrives = {{'D', "cdrom"}, {'E', "remote"}};
    vantu::test::TestHost drives(o);
    drives.setSetting("drives", "C.total", "10737418240");
    drives.setSetting("drives", "C.free", "314572800");  // 300 MiB: less than the installation needs
    drives.setSetting("drives", "D.total", "1048576");   // 1 MiB exactly: still KB
    drives.setSetting("drives", "D.free", "0");
    drives.setSetting("drives", "E.total", "1073741824");  // 1 GiB exactly: still MB
    drives.setSetting("drives", "E.free", "1073741825");
    Zorv::ScopedProductIdentity identity(0, 2);
    vantu::test::ScriptedUi ui("dialog * Disk Space\nexpect 1 Close\nclick 1\n");
    DiskSpaceDlg view(2, Zorv::kOBRI, 0);
    // The target is given in lower case and still matches the "C:" row, which shows the 512MB
    // requirement.
    view.targetDrive = u"c:";
    view.DoModal();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    std::string list = lineWith(ui.transcript(), " 1005 list ");
    EXPECT_NE(list.find("columns=[\"Volume\",\"Disk Size\",\"Available\",\"Required\",\"After Installation\"]"),
              std::string::npos)
        << list;
    // C: is 10737418240 bytes, exactly 10 GiB, shown as 10.0GB; after installing, 300MB − 512MB =
    // −212MB.
    EXPECT_NE(list.find("[\"C:\",\"10.0GB\",\"300MB\",\"512MB\",\"-212MB\"]"), std::string::npos) << list;
    EXPECT_NE(list.find("[\"D:\",\"1024KB\",\"0KB\",\"0KB\",\"0KB\"]"), std::string::npos) << list;
    // E:'s free space is one byte over 1 GiB, so it is shown as 1.0GB, while its total of exactly
    // 1 GiB stays 1024MB.
    EXPECT_NE(list.find("[\"E:\",\"1024MB\",\"1.0GB\",\"0KB\",\"1.0GB\"]"), std::string::npos) << list;
    ASSERT_EQ(view.disks.size(), 3u);
    // Index 1 is D:, and 5 is DRIVE_CDROM in the Windows drive-type codes.
    EXPECT_EQ(view.disks[1].driveType, 5u);
}

// A CD-ROM drive has no free space: the folder page refuses a folder on it as it refuses a full disk.
TEST_F(InstallWizardTest, FolderPageRefusesAReadOnlyDrive) {
    vantu::host::HostOptions o;
    o.extraDrives = {{'D', "cdrom"}};
    vantu::test::TestHost drives(o);
    // Next brings up an alert titled oBRI that states the 512MB requirement; its first button
    // (103) closes it, and the page stays open on D:\oBRI until Cancel.
    vantu::test::ScriptedUi ui(
        "dialog oBRI\nclick 1\n"
        "dialog oBRI\nexpect 100 Not enough space to install.\nexpect 101 512MB of disk space is required.\nclick 103\n"
        "wait\nexpect 1001 D:\\oBRI\nclick 2\n");
    Zorv::InstallFolderDlg page(false, u"D:\\oBRI", 4096, Zorv::kOBRI, 0);
    page.DoModal();
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_EQ(page.result(), Zorv::BaseInstallDlg::kCancel);
}

// 0x20000000 bytes is 512 MiB, 0x280000000 is 10 GiB ("10.0GB") and 0x140000000 is 5 GiB; a
// required bit that is also installed usually adds nothing.
TEST_F(InstallWizardTest, RequiredSpaceOfTheMasks) {
    struct Row {
        Zorv::ComponentMask required, installed;
        uint64_t bytes;
        const char16_t* text;
    };
    // The last row still needs 2 × 0x15E00000 = 2 × 350 MiB = 700 MiB although both of its bits
    // are marked installed.
    const Row rows[] = {
        {0x10000, 0, 0x20000000, u"512MB"},      {0x10000, 0x10000, 0, u"0MB"},
        {0x1, 0, 0x280000000, u"10.0GB"},        {0x800, 0x800, 0, u"0MB"},
        {0x2 | 0x4, 0x4, 0x140000000, u"5.0GB"}, {0x8 | 0x8000, 0x8 | 0x8000, 2 * 0x15E00000ULL, u"700MB"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DiskSpaceDlg::requiredSpace(row.required, row.installed), row.bytes);
        EXPECT_EQ(DiskSpaceDlg::formatRequired(row.bytes), CString(row.text));
    }
}

TEST_F(InstallWizardTest, FolderTextsAreCheckedAndStoredAsFullPaths) {
    // A drive with no backslash gets one, a lower-case drive letter is raised, trailing
    // backslashes are dropped, and a bare drive or drive root keeps a single backslash.
    EXPECT_EQ(Zorv::InstallFolderDlg::normalizedFolder(u"D:Data"), CString(u"D:\\Data"));
    EXPECT_EQ(Zorv::InstallFolderDlg::normalizedFolder(u"d:\\x\\\\"), CString(u"D:\\x"));
    EXPECT_EQ(Zorv::InstallFolderDlg::normalizedFolder(u"D:\\"), CString(u"D:\\"));
    EXPECT_EQ(Zorv::InstallFolderDlg::normalizedFolder(u"D:"), CString(u"D:\\"));
    // Each of the characters " < > | ? * and tab makes a folder unusable; the message prints only
    // the length of the failing text.
    for (const char16_t* bad : {u"C:\\a\"b", u"C:\\a<b", u"C:\\a>b", u"C:\\a|b", u"C:\\a?b", u"C:\\a*b", u"C:\\a\tb"})
        EXPECT_FALSE(Zorv::InstallFolderDlg::isUsableFolder(bad)) << CString(bad).str().size();
    // The longest folder leaves room for the staging folder ("\Install\3.3.6(OBR3363)") and the names below it.
    std::u16string longest = u"C:\\" + std::u16string(260 - 1 - 3 - 23 - 48, u'x');
    // 260 − 1 − 3 − 23 − 48 = 185 x characters after the 3-character "C:\" gives 188 characters,
    // which is accepted, while 189 is refused.
    EXPECT_TRUE(Zorv::InstallFolderDlg::isUsableFolder(CString(longest)));
    EXPECT_FALSE(Zorv::InstallFolderDlg::isUsableFolder(CString(longest + u"x")));
}

}  // namespace
