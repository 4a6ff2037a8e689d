// A program's module name follows where it runs: each change that names it otherwise is seen by the next call.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

void makeHost(const fs::path& dir, const std::string& settings) {
    fs::create_directories(dir / "drives" / "C");
    fs::create_directories(dir / "drives" / "D");
    std::ofstream(dir / "settings.ini") << settings;
}

TEST(ModulePathScenario, FollowsTheProgramsFolderHostAndOverride) {
    vantu::test::TemporaryFolder folder("vantu-module");
    const fs::path own = fs::path(folder.path()) / "own";
    const fs::path other = fs::path(folder.path()) / "other";
    makeHost(own, "");
    makeHost(other, "[drives]\nmain=D\n");
    fs::create_directories(own / "drives" / "C" / "Setup");
    const fs::path program = own / "drives" / "C" / "Setup" / "probe";
    fs::copy_file(vantu::test::binaryDir() + "/tests/scenarios/modulePathProbe", program);
    const std::string out = folder.path() + "/names.txt";
    auto r = vantu::test::runProgram(
        program.string(), {{"VANTU_HOST", own.string()}, {"PROBE_OTHER_HOST", other.string()}, {"PROBE_FILE", out}},
        20000);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(vantu::test::readTextFile(out),
              "C:\\Setup\\probe\n"  // asked twice: the same answer
              "C:\\Setup\\probe\n"
              "C:\\Moved\\probe\n"  // its folder renamed
              "D:\\probe\n"         // another host, which does not hold it: named on that host's main drive
              "C:\\Set\\Named.exe\n"
              "C:\\Moved\\probe\n");
}

}  // namespace
