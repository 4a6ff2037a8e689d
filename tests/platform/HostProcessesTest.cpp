#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/proc/HostProcesses.h"
#include "platform/proc/ProcessJournal.h"
#include "platform/proc/RuleStores.h"
#include "platform/proc/ServiceStore.h"

namespace fs = std::filesystem;
using namespace vantu::proc;

namespace {

class HostProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vantu-proc-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "drives" / "C");
    }
    void TearDown() override {
        HostProcesses procs(root_);
        for (auto& r : procs.running()) procs.terminate(r, 1);
        for (int pid : children_) ::waitpid(pid, nullptr, 0);
        fs::remove_all(root_);
    }
    fs::path script(const std::string& name, const std::string& body) {
        fs::path p = root_ / "drives" / "C" / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        return p;
    }
    int reap(int pid) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        std::erase(children_, pid);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    fs::path root_;
    std::vector<int> children_;
};

TEST_F(HostProcessesTest, StartsFindsAndTerminatesOnlyItsOwnRecords) {
    HostProcesses procs(root_);
    SpawnRequest req{
        script("Y4ProblemReporter.exe", "exec sleep 30"), "C:\\Y4ProblemReporter.exe", {"x"}, {}, {}, false, {}};
    int pid = 0;
    ASSERT_EQ(procs.spawn(req, pid), 0u);
    children_.push_back(pid);
    auto running = procs.running();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].image, "C:\\Y4ProblemReporter.exe");
    EXPECT_EQ(running[0].pid, pid);

    // A record whose start time does not match (a reused pid) is neither seen nor signalled.
    ProcessRecord stranger = running[0];
    stranger.startTime += 1;
    EXPECT_FALSE(procs.terminate(stranger, 9));

    EXPECT_TRUE(procs.terminate(running[0], 259));
    reap(pid);
    EXPECT_EQ(procs.exitCodeOf(pid, running[0].startTime), 259u);
    EXPECT_TRUE(procs.running().empty());
}

TEST_F(HostProcessesTest, StartErrorsAreWin32Codes) {
    HostProcesses procs(root_);
    fs::path text = root_ / "drives" / "C" / "notes.exe";
    std::ofstream(text) << "hello";
    struct Case {
        fs::path file;
        fs::path folder;
        uint32_t error;
    } cases[] = {
        {root_ / "drives" / "C" / "missing.exe", {}, 2},
        {root_ / "drives" / "C" / "nodir" / "missing.exe", {}, 3},
        {text, {}, 193},
        {script("ok.exe", "exit 0"), root_ / "nowhere", 267},
    };
    for (const auto& c : cases) {
        int pid = -1;
        EXPECT_EQ(procs.spawn({c.file, "C:\\x.exe", {"x"}, c.folder, {}, false, {}}, pid), c.error) << c.file;
        EXPECT_EQ(pid, 0);
    }
}

TEST_F(HostProcessesTest, ChildGetsArgumentsFolderAndEnvironment) {
    HostProcesses procs(root_);
    fs::path out = root_ / "out.txt";
    fs::path s = script("echo.exe", "echo \"$1|$2|$(pwd)|$VANTU_TEST_VAR\" > " + out.string());
    int pid = 0;
    ASSERT_EQ(
        procs.spawn({s, "C:\\echo.exe", {"echo", "a b", "c"}, root_ / "drives", {{"VANTU_TEST_VAR", "v"}}, false, {}},
                    pid),
        0u);
    children_.push_back(pid);
    EXPECT_EQ(reap(pid), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "a b|c|" + (root_ / "drives").string() + "|v");
}

TEST_F(HostProcessesTest, JournalMergesWaitsPriorityAndExit) {
    ProcessJournal journal(root_);
    journal.recordStart(
        {42, 1, "C:\\a.exe", "\"C:\\a.exe\" x\ty", "C:\\", 5, "CreateProcess", "high", "normal", "", {}});
    journal.recordWait(42, "end", 0xFFFFFFFF);
    journal.recordPriority(42, "high");
    journal.recordExit(42, 1603);
    auto e = journal.entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].commandLine, "\"C:\\a.exe\" x\ty");
    EXPECT_EQ(e[0].wait, "end 4294967295");
    EXPECT_EQ(e[0].priority, "high");
    EXPECT_EQ(e[0].exitCode, 1603u);
}

TEST_F(HostProcessesTest, StoresMatchNamesWithoutCase) {
    ServiceStore store(root_);
    {
        ServiceStore::Transaction t(store);
        ServiceRecord r;
        r.name = "Y4Service";
        r.binaryPath = "C:\\S\\Y4WindowService.exe";
        t.add(r);
        ASSERT_TRUE(t.commit());
    }
    ASSERT_TRUE(store.get("y4service"));
    EXPECT_EQ(store.get("Y4SERVICE")->name, "Y4Service");
    EXPECT_FALSE(store.get("Other"));

    FirewallStore fw(root_);
    fw.add({"C:\\P\\a.exe", "a", "ENABLE"});
    fw.add({"c:\\p\\A.EXE", "a2", "ENABLE"});
    ASSERT_EQ(fw.rules().size(), 1u);
    EXPECT_EQ(fw.rules()[0].name, "a2");
}

}  // namespace
