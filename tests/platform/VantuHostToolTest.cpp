// The host tool as people and scripts run it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/HostSettings.h"
#include "platform/proc/HostProcesses.h"
#include "platform/win/Registry.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// Holds the tool's exit code and its stdout and stderr together.
struct ToolRun {
    int status;
    std::string out;
};

// The tool path is single-quoted, but arguments reach the shell unchanged, so callers quote their
// own. timeout 60 stops a hung tool, and 2>&1 folds stderr into out. status is -1 when popen fails
// or when the tool did not exit normally, for example when it was killed by a signal.
ToolRun run(const std::string& arguments) {
    std::string command = "timeout 60 '" + vantu::test::binaryDir() + "/tools/vantu-host' " + arguments + " 2>&1";
    ToolRun r{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class VantuHostToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the name of the folder it
        // created.
        std::string pattern = vantu::test::TemporaryFolder::base() + "/vantu-tool-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(VantuHostToolTest, CreatesAHostWithTheProgramsAndInspectsIt) {
    std::string host = dir_ + "/host";
    ToolRun created =
        run("create '" + host + "' --windows 5.1 --extra-drive D=cdrom --build '" + vantu::test::binaryDir() + "'");
    ASSERT_EQ(created.status, 0) << created.out;
    EXPECT_TRUE(fs::is_regular_file(host + "/drives/C/Setup/Install.exe"));
    EXPECT_TRUE(fs::is_regular_file(host + "/drives/C/Setup/bin/Uninstall.exe"));
    // Install.exe must be a real copy, not a link into the build tree.
    EXPECT_FALSE(fs::is_symlink(host + "/drives/C/Setup/Install.exe"));
    EXPECT_TRUE(fs::is_directory(host + "/drives/C/Documents and Settings/User/Start Menu/Programs/Startup"));
    EXPECT_TRUE(fs::is_directory(host + "/drives/D"));
    // The System32 check applies only when the build provides hostfiles to copy.
    if (fs::exists(vantu::test::binaryDir() + "/hostfiles/System32")) {
        EXPECT_FALSE(fs::is_empty(host + "/drives/C/Windows/System32"));
    }
    EXPECT_NE(run("create '" + host + "' --bare").status, 0);  // never over an existing host

    std::string h = "--host '" + host + "' ";
    EXPECT_EQ(run(h + "reg set 'HKLM\\SOFTWARE\\VANTU' ProgramTypes dword 4096").status, 0);
    EXPECT_EQ(run(h + "reg set 'HKCU\\Software\\VANTU' Name sz 'Ü x'").status, 0);
    // The key is given in lower case to show that lookup ignores case. The dword 4096 is printed
    // as 0x1000 (4096).
    ToolRun query = run(h + "reg query 'hklm\\software\\vantu'");
    EXPECT_EQ(query.status, 0);
    EXPECT_NE(query.out.find("ProgramTypes    REG_DWORD 0x1000 (4096)"), std::string::npos) << query.out;
    // The value name "name" still finds the value stored as "Name".
    EXPECT_NE(run(h + "reg query 'HKCU\\Software\\VANTU' name").out.find("REG_SZ Ü x"), std::string::npos);
    EXPECT_NE(run(h + "reg query 'HKLM\\SOFTWARE\\Missing'").status, 0);
    EXPECT_EQ(run(h + "reg delete 'HKLM\\SOFTWARE\\VANTU'").status, 0);
    EXPECT_NE(run(h + "reg query 'HKLM\\SOFTWARE\\VANTU'").status, 0);

    EXPECT_EQ(run(h + "setting windows major").out, "5\n");
    EXPECT_EQ(run(h + "setting faults registry_deny 'HKLM\\SOFTWARE\\X'").status, 0);
    EXPECT_EQ(run(h + "setting faults registry_deny").out, "HKLM\\SOFTWARE\\X\n");
    // A lower-case Windows path resolves to the on-disk spelling under drives/C.
    EXPECT_EQ(run(h + "path 'c:\\setup\\install.exe'").out, host + "/drives/C/Setup/Install.exe\n");
    EXPECT_EQ(run(h + "winpath '" + host + "/drives/D/x'").out, "D:\\x\n");
    EXPECT_EQ(run(h + "show").status, 0);
    // An unknown command exits with status 2.
    EXPECT_EQ(run("bogus").status, 2);
}

}  // namespace

namespace {

// ps lists the host's running programs; end stops them by recorded pid only.
TEST_F(VantuHostToolTest, ListsAndEndsTheHostsPrograms) {
    const std::string host = dir_ + "/host";
    ASSERT_EQ(run("create '" + host + "' --build '" + vantu::test::binaryDir() + "'").status, 0);
    // The file written here gives the image path an on-disk file; before the spawn, ps prints
    // nothing.
    const std::string file = host + "/drives/C/Apple/mDNSResponder.exe";
    fs::create_directories(fs::path(file).parent_path());
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("VANTU-STANDIN\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(run("--host '" + host + "' ps").out, "");

    vantu::proc::HostProcesses processes(host);
    vantu::proc::SpawnRequest request;
    request.file = file;
    request.image = "C:\\Apple\\mDNSResponder.exe";
    request.argv = {"mDNSResponder.exe"};
    request.standin = vantu::test::binaryDir() + "/tools/standin";
    int pid = 0;
    // spawn returns 0 on success and writes the new process id into pid.
    ASSERT_EQ(processes.spawn(request, pid), 0u);
    const ToolRun listed = run("--host '" + host + "' ps");
    EXPECT_EQ(listed.out, std::to_string(pid) + "\tC:\\Apple\\mDNSResponder.exe\n");

    // end refuses pid 1 and a non-numeric argument, since it acts only on pids the host recorded.
    EXPECT_NE(run("--host '" + host + "' end 1").status, 0);
    EXPECT_NE(run("--host '" + host + "' end notapid").status, 0);
    EXPECT_EQ(run("--host '" + host + "' end " + std::to_string(pid)).status, 0);
    // Polls every 10 ms for up to 5 seconds until the host lists no running program.
    EXPECT_TRUE(vantu::test::waitUntil([&] { return processes.running().empty(); }, std::chrono::seconds(5),
                                       std::chrono::milliseconds(10)));
    ::waitpid(pid, nullptr, WNOHANG);
}

}  // namespace
