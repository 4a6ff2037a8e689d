// The responder's removal between the two worker dialogs: its command needs the install folder, the wait for a
// running responder does not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/shared/PackageUtil.h"
#include "platform/host/Clock.h"
#include "tests/support/StandInHost.h"
#include "uninstaller/CUninstallApp.h"
#include "uninstaller/CUninstallDlg.h"

namespace {

TEST(ResponderRemoval, WaitsForARunningResponderWithOrWithoutInstallFolder) {
    struct Row {
        const char* name;
        const char16_t* installFolder;
        bool responderRuns;  // a responder that no removal command ends
        bool waits;          // all ten checks
    };
    const Row rows[] = {
        {"no folder, responder running", u"", true, true},
        {"no folder, nothing running", u"", false, false},
        {"folder, responder running", u"C:\\P", true, true},
        {"folder, nothing running", u"C:\\P", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vantu::test::StandInHost sih;
        // Ten checks a second apart take one second of real time here.
        vantu::host::ScopedTimeScale scale(0.1);
        sih.putProgram(u"C:\\P\\Client\\mDNSResponder.exe");
        sih.putProgram(u"C:\\Bonjour\\mDNSResponder.exe");
        sih.steer("mDNSResponder.exe", "ignore_stop", "1");
        if (row.responderRuns) {
            // Without arguments the stand-in runs until it is ended.
            std::u16string line = u"\"C:\\Bonjour\\mDNSResponder.exe\"";
            ASSERT_EQ(Zorv::runProcess(line.data(), nullptr, 0, 1, 20000), 0u);
            ASSERT_TRUE(Zorv::findProcessByName(u"mDNSResponder.exe"));
        }
        theUninstallApp.installFolder = Zorv::Y4String(row.installFolder);
        const size_t journalBefore = sih.commandLines().size();
        const uint64_t start = vantu::host::Clock::tickCount();
        Zorv::CUninstallDlg::removeResponder();
        const uint64_t waited = vantu::host::Clock::tickCount() - start;
        theUninstallApp.installFolder = Zorv::Y4String();

        const auto lines = sih.commandLines();
        std::vector<std::string> started(lines.begin() + static_cast<ptrdiff_t>(journalBefore), lines.end());
        if (*row.installFolder) {
            EXPECT_EQ(started, std::vector<std::string>{"\"C:\\P\\Client\\mDNSResponder.exe\" -remove"});
        } else {
            EXPECT_TRUE(started.empty()) << started.front();
        }
        // Program time: ten checks are ten seconds; without a responder the command alone takes far less.
        if (row.waits) {
            EXPECT_GE(waited, 10u * Zorv::CUninstallDlg::kResponderInterval);
        } else {
            EXPECT_LT(waited, 5u * Zorv::CUninstallDlg::kResponderInterval);
        }
        sih.endAll();
    }
}

}  // namespace
