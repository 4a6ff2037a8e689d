// A fresh install walked on the terminal front end at 80 x 24 with keys only: every page shows its texts and
// buttons, Enter on each page installs the product.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

std::string output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

class TtyInstallScenario : public ::testing::Test {
protected:
    TtyInstallScenario() : host(options()) { tmux_ = "tmux -L vantu-install-" + std::to_string(::getpid()) + " "; }
    ~TtyInstallScenario() override {
        std::system((tmux_ + "kill-server 2>/dev/null").c_str());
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
        std::string command = tmux_ + "-f /dev/null new-session -d -x 80 -y 24 -s install \"env VANTU_UI=tty " +
                              "TERM=xterm VANTU_HOST=" + host.dir() + " VANTU_TIME_SCALE=0.01 " + install + " 2>" +
                              host.dir() + "/err; echo \\$? >" + host.dir() + "/status; sleep 60\"";
        return std::system(command.c_str()) == 0;
    }
    std::string screen() { return output(tmux_ + "capture-pane -p -t install 2>/dev/null"); }
    // Waits until every text is on the screen; returns the last screen seen.
    std::string waitFor(std::initializer_list<const char*> texts) {
        std::string s;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            s = screen();
            bool all = true;
            for (const char* t : texts) all = all && s.find(t) != std::string::npos;
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return s;
    }
    void enter() { std::system((tmux_ + "send-keys -t install Enter").c_str()); }
    std::string status() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string s;
        while (std::chrono::steady_clock::now() < deadline) {
            s = vantu::test::readTextFile(host.dir() + "/status");
            if (!s.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return s;
    }

    vantu::test::TestHost host;
    std::string tmux_;
};

TEST_F(TtyInstallScenario, EnterOnEveryPageInstallsTheProduct) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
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
