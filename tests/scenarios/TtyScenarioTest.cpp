// The terminal front end, driven through tmux: an alert is drawn in the terminal and answered with keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

struct KeysCase {
    const char* name;
    const char* keys;
    const char* result;
};

class TtyScenario : public ::testing::TestWithParam<KeysCase> {};

TEST_P(TtyScenario, AlertAnsweredWithKeys) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    const auto& c = GetParam();
    vantu::test::TemporaryFolder folder("vantu-tty");
    const std::string& dir = folder.path();
    std::string socket = "vantu-tty-" + std::to_string(::getpid());
    std::string tmux = "tmux -L " + socket + " ";
    std::string result = std::string(dir) + "/result";
    std::string probe = vantu::test::binaryDir() + "/tests/scenarios/alertProbe";
    std::string start = tmux + "-f /dev/null new-session -d -x 150 -y 40 -s probe \"env VANTU_UI=tty TERM=xterm " +
                        "VANTU_HOST= PROBE_FILE=" + result + " " + probe + " 2>" + dir + "/err\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    std::string screen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        screen = run(tmux + "capture-pane -p -t probe 2>/dev/null");
        if (screen.find("Heading text") != std::string::npos && screen.find("Later") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(screen.find(" Probe "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Heading text"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Message line one"), std::string::npos) << screen;
    EXPECT_NE(screen.find("line two"), std::string::npos) << screen;
    EXPECT_NE(screen.find("< Yes >"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[ No ]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[ Later ]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(?)"), std::string::npos) << screen;
    for (const char* k = c.keys; *k;) {
        const char* end = std::strchr(k, ' ');
        std::string key = end ? std::string(k, end) : std::string(k);
        std::system((tmux + "send-keys -t probe " + key).c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        k = end ? end + 1 : k + key.size();
    }
    EXPECT_TRUE(vantu::test::waitForText(result, c.result, 10000))
        << c.name << ": " << vantu::test::readTextFile(result) << vantu::test::readTextFile(std::string(dir) + "/err");
    std::system((tmux + "kill-server 2>/dev/null").c_str());
    std::system((std::string("rm -rf ") + dir).c_str());
}

INSTANTIATE_TEST_SUITE_P(Keys, TtyScenario,
                         ::testing::Values(KeysCase{"Enter", "Enter", "0"}, KeysCase{"TabEnter", "Tab Enter", "1"},
                                           KeysCase{"TabTabEnter", "Tab Tab Enter", "2"},
                                           KeysCase{"Escape", "Escape", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
