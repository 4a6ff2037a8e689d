// The progress page with a scripted worker: steps and bar, one alert and one page end per failure, keys that
// change nothing, and the close box while the worker reports or shows an alert.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "installer/pages/InstallServiceDlg.h"
#include "installer/worker/PackageInstaller.h"
#include "platform/ui/wm/FrontEnd.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/WaitUntil.h"

namespace {

using vantu::test::ScriptedUi;

// The last line of every answer script: once the front end has acted on it, the page may end.
const std::string kDone = "expect 1033 oBRI is being installed.\n";

// A page whose worker runs a script of reports on a thread of its own; the script's result is the install's. The
// worker ends the run only after the answer script is through, so the page never closes under a line still due.
class ScriptedPage : public Zorv::InstallServiceDlg {
public:
    using Script = std::function<bool(ScriptedPage&)>;
    ScriptedPage(ScriptedUi& ui, Zorv::ComponentMask mask, Script script)
        : InstallServiceDlg(u"C:\\Old", u"C:\\oBRI", 4096, mask, u"C:\\oBRI\\Install\\oBRI(3.3.6OBR3363)"),
          ui_(ui),
          script_(std::move(script)) {}
    ~ScriptedPage() override { joinWorker(); }

    std::atomic<bool> stopRequested{false};
    std::atomic<int> positionAbove100{0};

protected:
    void startWorker() override {
        thread_ = std::thread([this] {
            // Reports begin once the page is on screen, so the script meets the page before any alert.
            waitForLine("open \"oBRI\" dialog 136");
            const bool result = script_(*this);
            waitForScript();
            onInstallFinished(result);
        });
    }
    void stopWorker() override { stopRequested = true; }
    void joinWorker() override {
        if (thread_.joinable()) thread_.join();
    }

private:
    void waitForScript() { waitForLine("action " + kDone.substr(0, kDone.size() - 1)); }
    void waitForLine(const std::string& prefix) {
        vantu::test::waitUntil(
            [&] {
                for (const auto& line : ui_.transcript())
                    if (line.rfind(prefix, 0) == 0) return true;
                return false;
            },
            std::chrono::seconds(30), std::chrono::milliseconds(10));
    }

    ScriptedUi& ui_;
    Script script_;
    std::thread thread_;
};

// The reports of a complete client install.
bool clientInstall(ScriptedPage& p) {
    p.onCopyingPreviousData();
    p.onUnpackingPackages();
    p.onStoppingPreviousPrograms();
    p.onInstallingPrerequisites();
    p.onInstallingPackage(u"oBRI");
    p.onProgressReset(0, 0x20000);
    p.onProgressReset(0, 0);
    for (int i = 0; i < 40; ++i) p.onProgressStep(0x2000);
    p.onInitializingProgram();
    return true;
}

int countOpen(const std::vector<std::string>& transcript) {
    int n = 0;
    for (const auto& line : transcript)
        if (line.rfind("open \"", 0) == 0) ++n;
    return n;
}

std::string controlText(const std::vector<std::string>& transcript, const std::string& id) {
    std::string last;
    for (const auto& line : transcript) {
        const size_t at = line.find(" " + id + " text \"");
        if (at != std::string::npos) {
            const size_t start = at + id.size() + 8;
            last = line.substr(start, line.find("\" at ", start) - start);
        }
    }
    return last;
}

// The host's real time scale: the answer script's two seconds for a dialog left open after its last line are
// program time, and a page waits for its worker.
class InstallServiceDlgTest : public vantu::test::HostTest {};

TEST(InstallServiceDlgSteps, TotalFollowsTheComponentMask) {
    const std::pair<Zorv::ComponentMask, int32_t> rows[] = {
        {0x10000, 7}, {0x1, 7}, {0x2, 9}, {0x4 | 0x10, 10}, {0x8, 8}, {0x8 | 0x2, 10}, {0x10001, 7}};
    for (const auto& [mask, total] : rows) EXPECT_EQ(Zorv::InstallServiceDlg::stepsTotalOf(mask), total) << mask;
}

TEST_F(InstallServiceDlgTest, CompleteInstallEndsWithOkAt85) {
    ScriptedUi ui("dialog *\n" + kDone);
    std::vector<int> positions;
    ScriptedPage page(ui, 0x10000, [&](ScriptedPage& p) {
        const bool ok = clientInstall(p);
        positions.push_back(p.position());
        return ok;
    });
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_EQ(page.result(), Zorv::BaseInstallDlg::kNext);
    EXPECT_EQ(page.stepsDone(), 6);
    EXPECT_EQ(page.position(), 85);
    const auto t = ui.transcript();
    EXPECT_EQ(countOpen(t), 1);
    EXPECT_EQ(controlText(t, "1032"), "Initializing program...");
    EXPECT_EQ(controlText(t, "1008"), "Installing oBRI");
    EXPECT_EQ(controlText(t, "1033"), "oBRI is being installed.");
}

TEST_F(InstallServiceDlgTest, PackageProgressStaysWithinItsStepAndNeverGoesBack) {
    ScriptedUi ui("dialog *\n" + kDone);
    std::vector<int> positions;
    ScriptedPage page(ui, 0x10000, [&](ScriptedPage& p) {
        for (int i = 0; i < 4; ++i) p.onCopyingPreviousData();
        p.onInstallingPackage(u"oBRI");  // step 5 of 7: 71, the next step's 85
        positions.push_back(p.position());
        p.onProgressStep(100);  // before any reset: nothing to measure
        positions.push_back(p.position());
        p.onProgressReset(0, 70000);  // beyond 16 bits
        p.onProgressStep(35000);
        positions.push_back(p.position());
        p.onProgressReset(0, 0);  // changes nothing
        p.onProgressStep(-35000);
        positions.push_back(p.position());
        p.onProgressReset(0, 1000);
        p.onProgressStep(1000000);
        positions.push_back(p.position());
        return false;
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_EQ(positions, (std::vector<int>{71, 71, 78, 78, 85}));
}

// Keys while the worker reports: the page neither ends nor asks the worker to stop, and ends by the result.
TEST_F(InstallServiceDlgTest, EnterAndEscapeChangeNothing) {
    ScriptedUi ui("dialog *\nenter\nescape\nenter\n" + kDone);
    ScriptedPage page(ui, 0x10000, clientInstall);
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_FALSE(page.stopRequested);
    EXPECT_EQ(page.result(), Zorv::BaseInstallDlg::kNext);
}

struct FailureRow {
    const char* what;
    std::function<bool(ScriptedPage&)> report;
    std::string answers;  // script lines for the alerts
    int alerts;
    INT_PTR result;
};

TEST_F(InstallServiceDlgTest, EveryFailureShowsItsAlertAndEndsThePageOnce) {
    const std::vector<FailureRow> rows = {
        {"package failed",
         [](ScriptedPage& p) {
             p.onInstallError(5, u"oBRI", 1603);
             return false;
         },
         "dialog oBRI\nexpect 100 Install \"oBRI.msi\" failed(1603).\nexpect 101 Please reinstall after rebooting "
         "system.\nclick 103\n",
         1, IDCANCEL},
        {"firewall error that does not stop the install",
         [](ScriptedPage& p) {
             p.onInstallError(1, u"Y4ConfTool", 2);
             p.onInitializingProgram();
             return true;
         },
         "dialog oBRI\nexpect 100 File(Y4ConfTool) access error(2).\nclick 103\n", 1, IDOK},
        {"access error without code",
         [](ScriptedPage& p) {
             p.onInstallError(1, nullptr, 0);
             return false;
         },
         "dialog oBRI\nexpect 100 File access error.\nclick 103\n", 1, IDCANCEL},
        {"stop failed",
         [](ScriptedPage& p) {
             p.onInstallError(3, nullptr, 0);
             return false;
         },
         "dialog oBRI\nexpect 100 Stop program failed.\nclick 103\n", 1, IDCANCEL},
        {"service failed",
         [](ScriptedPage& p) {
             p.onInstallError(4, u"", 1073);
             return false;
         },
         "dialog oBRI\nexpect 100 Install service failed(1073).\nclick 103\n", 1, IDCANCEL},
        {"runtime failed",
         [](ScriptedPage& p) {
             p.onInstallError(8, nullptr, 0);
             return false;
         },
         "dialog oBRI\nexpect 100 Installation failed.\nclick 103\n", 1, IDCANCEL},
        {"unpack failed",
         [](ScriptedPage& p) {
             p.onInstallFailed(7);
             return false;
         },
         "dialog oBRI\nexpect 100 Data unpack failed.\nexpect 101 Unable to unpack data to \"C:\\oBRI\". Package "
         "file may damaged.\nclick 103\n",
         1, IDCANCEL},
        {"staging folder missing",
         [](ScriptedPage& p) {
             p.onInstallFailed(1);
             return false;
         },
         "dialog oBRI\nexpect 100 Installation failed.\nclick 103\n", 1, IDCANCEL},
        {"data copy refused", [](ScriptedPage& p) { return p.onInstallFailed(6); },
         "dialog oBRI\nexpect 101 \"Unable to copy previous data from \\\"C:\\\\Old\\\" to "
         "\\\"C:\\\\oBRI\\\"\\r\\nContinue "
         "anyway?\"\nclick 104\ndialog oBRI\nexpect 100 Installation stopped\nclick 103\n",
         2, IDCANCEL},
        {"data copy accepted goes on", [](ScriptedPage& p) { return p.onInstallFailed(6) && clientInstall(p); },
         "dialog oBRI\nexpect 100 Data copy failed!\nclick 103\n", 1, IDOK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedUi ui("dialog *\n" + row.answers + "wait\n" + kDone);
        ScriptedPage page(ui, 0x10000, row.report);
        EXPECT_EQ(page.DoModal(), row.result);
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
        const auto t = ui.transcript();
        EXPECT_EQ(countOpen(t), 1 + row.alerts) << ::testing::PrintToString(t);
        int closes = 0;
        for (const auto& line : t)
            if (line.rfind("close \"oBRI\"", 0) == 0) ++closes;
        EXPECT_EQ(closes, 1 + row.alerts);
    }
}

// The close box while the worker keeps reporting: the worker is asked to stop, the page stays responsive and
// ends with Cancel once the worker has stopped.
TEST_F(InstallServiceDlgTest, CloseBoxWhileTheWorkerReportsStopsIt) {
    ScriptedUi ui("dialog *\nclose\n" + kDone);
    ScriptedPage page(ui, 0x10000, [](ScriptedPage& p) {
        p.onCopyingPreviousData();
        p.onUnpackingPackages();
        p.onInstallingPackage(u"oBRI");
        p.onProgressReset(0, 1000000);
        for (int i = 0; !p.stopRequested && i < 1000000; ++i) p.onProgressStep(1);
        return false;
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_TRUE(page.stopRequested);
}

// The close box while the worker shows an alert: the page asks the worker to stop and goes on; the alert stays
// until answered, then the page ends with Cancel.
TEST_F(InstallServiceDlgTest, CloseBoxWhileTheWorkerShowsAnAlert) {
    ScriptedUi ui("dialog *\ndialog oBRI\nwait\n" + kDone);
    std::atomic<HWND> pageWindow{nullptr};
    std::atomic<bool> closed{false};
    ScriptedPage page(ui, 0x10000, [&](ScriptedPage& p) {
        pageWindow = p.m_hWnd;
        std::thread user([&] {
            // The user closes the page while the alert is open, then answers the alert.
            vantu::test::waitUntil([] { return vantu::ui::openDialogs().size() >= 2; }, std::chrono::seconds(30),
                                   std::chrono::milliseconds(10));
            vantu::ui::postClose(pageWindow);
            vantu::test::waitUntil([&] { return bool(p.stopRequested); }, std::chrono::seconds(30),
                                   std::chrono::milliseconds(10));
            closed = true;
            for (HWND d : vantu::ui::openDialogs())
                if (d != pageWindow) vantu::ui::postClick(GetDlgItem(d, 103));
        });
        p.onInstallError(5, u"oBRI", 1603);
        user.join();
        return false;
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(page.stopRequested);
    EXPECT_EQ(page.result(), Zorv::BaseInstallDlg::kCancel);
}

}  // namespace
