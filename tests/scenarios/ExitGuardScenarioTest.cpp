// The exit guard restores what a program left armed however the program ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

using vantu::test::Program;

namespace {

struct Ending {
    const char* name;
    const char* mode;
    int signal;  // 0: the program ends by itself
    bool restored;
};

class ExitGuardScenario : public ::testing::TestWithParam<Ending> {};

TEST_P(ExitGuardScenario, ActsOnlyWhenLeftArmed) {
    const auto& e = GetParam();
    vantu::test::TemporaryFolder folder("vantu-guard");
    const std::string& dir = folder.path();
    std::string base = std::string(dir) + "/probe";
    Program p(vantu::test::binaryDir() + "/tests/scenarios/exitGuardProbe", {e.mode}, {{"PROBE_FILE", base}});
    ASSERT_TRUE(vantu::test::waitForText(base + ".armed", "armed", 10000));
    if (e.signal) p.kill(e.signal);
    auto r = p.wait(10000);
    EXPECT_FALSE(r.timedOut);
    if (e.restored) {
        EXPECT_TRUE(vantu::test::waitForText(base + ".restored", "1 2 3 4", 10000)) << e.name;
    } else {
        ASSERT_TRUE(vantu::test::waitForText(base + ".watched", "done", 10000)) << e.name;
        EXPECT_EQ(::access((base + ".restored").c_str(), F_OK), -1) << e.name;
    }
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ExitGuardScenario,
                         ::testing::Values(Ending{"Disarmed", "disarm", 0, false},
                                           Ending{"Killed", "wait", SIGKILL, true},
                                           Ending{"Terminated", "wait", SIGTERM, true},
                                           Ending{"Interrupted", "wait", SIGINT, true},
                                           Ending{"Crashed", "crash", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
