// The exit guard restores what a program left armed however the program ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

using vantu::test::Program;

namespace {

// Describes one way the probe can end, and whether the guard's action must then have written the
// armed data.
struct Ending {
    const char* name;
    const char* mode;
    int signal;  // 0: the program ends by itself
    bool restored;
    bool prepared = false;  // the watcher made ahead as a copy of the program
};

class ExitGuardScenario : public ::testing::TestWithParam<Ending> {};

// The probe is started in the given mode and the test waits for .armed, so the guard is armed
// before any signal arrives. The probe is then killed if needed and awaited. If restoring is
// expected, .restored must hold the armed text. Otherwise .restored must be absent.
TEST_P(ExitGuardScenario, ActsOnlyWhenLeftArmed) {
    const auto& e = GetParam();
    vantu::test::TemporaryFolder folder("vantu-guard");
    const std::string& dir = folder.path();
    std::string base = std::string(dir) + "/probe";
    std::map<std::string, std::string> env = {{"PROBE_FILE", base}};
    if (e.prepared) env["PROBE_PREPARED"] = "1";
    Program p(vantu::test::binaryDir() + "/tests/scenarios/exitGuardProbe", {e.mode}, env);
    ASSERT_TRUE(vantu::test::waitForText(base + ".armed", "armed", 10000));
    if (e.signal) p.kill(e.signal);
    auto r = p.wait(10000);
    EXPECT_FALSE(r.timedOut);
    if (e.restored) {
        EXPECT_TRUE(vantu::test::waitForText(base + ".restored", "1 2 3 4", 10000)) << e.name;
    } else {
        // A prepared watcher has ended once the disarm returned.
        if (!e.prepared) {
            // An unprepared watcher writes .watched when it is done, so waiting for it means a
            // late .restored write cannot slip in after the check below.
            ASSERT_TRUE(vantu::test::waitForText(base + ".watched", "done", 10000)) << e.name;
        }
        EXPECT_EQ(::access((base + ".restored").c_str(), F_OK), -1) << e.name;
    }
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// Each case is named after Ending::name, giving test names such as
// Endings/ExitGuardScenario.ActsOnlyWhenLeftArmed/PreparedKilled.
INSTANTIATE_TEST_SUITE_P(
    Endings, ExitGuardScenario,
    ::testing::Values(Ending{"Disarmed", "disarm", 0, false}, Ending{"Killed", "wait", SIGKILL, true},
                      Ending{"Terminated", "wait", SIGTERM, true}, Ending{"Interrupted", "wait", SIGINT, true},
                      Ending{"Crashed", "crash", 0, true}, Ending{"PreparedDisarmed", "disarm", 0, false, true},
                      Ending{"PreparedKilled", "wait", SIGKILL, true, true},
                      Ending{"PreparedTerminated", "wait", SIGTERM, true, true},
                      Ending{"PreparedCrashed", "crash", 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
