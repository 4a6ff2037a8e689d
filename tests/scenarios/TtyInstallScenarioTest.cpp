// A fresh install walked on the terminal front end at 80 x 24 with keys only: every page shows its texts and
// buttons, Enter on each page installs the product.

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TmuxSession.h"
#include "tests/support/WaitUntil.h"

namespace {

class TtyInstallScenario : public ::testing::Test {
protected:
    TtyInstallScenario() : host(options()), tmux("vantu-install") {}
    ~TtyInstallScenario() override {
        tmux.end();
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
    }

    static vantu::host::HostOptions options() {
        vantu::host::HostOptions o;
        o.buildDir = vantu::test::binaryDir();
        o.programs = true;
        o.demo = true;
        return o;
    }

    bool start() {
        std::string install = host.hostPath(u"C:\\Setup\\Install.exe");
        return tmux.start(80, 24,
                          "env VANTU_UI=tty TERM=xterm VANTU_HOST=" + host.dir() + " VANTU_TIME_SCALE=0.01 " + install +
                              " 2>" + host.dir() + "/err; echo \\$? >" + host.dir() + "/status; sleep 60");
    }
    std::string waitFor(std::initializer_list<const char*> texts) {
        return tmux.waitFor(texts, std::chrono::seconds(30));
    }
    void enter() { tmux.sendKey("Enter"); }
    std::string status() {
        std::string s;
        vantu::test::waitUntil(
            [&] {
                s = vantu::test::readTextFile(host.dir() + "/status");
                return !s.empty();
            },
            std::chrono::seconds(30), std::chrono::milliseconds(50));
        return s;
    }

    vantu::test::TestHost host;
    vantu::test::TmuxSession tmux;
};

TEST_F(TtyInstallScenario, EnterOnEveryPageInstallsTheProduct) {
    if (!vantu::test::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(start());
    struct Page {
        std::initializer_list<const char*> texts;
    };
    const Page pages[] = {
        {{"Setup Language Selector", "English", "OK"}},
        {{"Welcome to the oBRI Setup Wizard", "WARNING", "Cancel", "< Back", "Next >"}},
        {{"Select Installation Folder", "Folder :", "C:\\oBRI", "Browse...", "Cancel", "< Back", "Next >"}},
        {{"Confirm Installation", "Click \"Next\" to start the installation.", "Cancel", "< Back", "Next >"}},
        // Cancel and Back are disabled: the focus is on Close.
        {{"Installation Complete", "oBRI has been installed successfully.", "►[[ Close ]]"}},
    };
    for (const Page& page : pages) {
        std::string s = waitFor(page.texts);
        for (const char* text : page.texts) ASSERT_NE(s.find(text), std::string::npos) << text << "\n" << s;
        enter();
    }
    EXPECT_EQ(status(), "0\n") << vantu::test::readTextFile(host.dir() + "/err");
    EXPECT_TRUE(host.exists(u"C:\\oBRI\\Client\\D4Uzidiv.exe"));
    EXPECT_FALSE(host.exists(u"C:\\oBRI\\Install\\3.3.6(OBR3363)"));
    std::string journal = vantu::test::readTextFile(host.dir() + "/log/journal.log");
    EXPECT_NE(journal.find("\"C:\\\\oBRI\\\\Client\\\\D4Uzidiv.exe\""), std::string::npos) << journal;
}

}  // namespace
