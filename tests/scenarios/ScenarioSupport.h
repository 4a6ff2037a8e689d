#pragma once
// Running the build's programs in a test host: with an answer script, a time-out and the host's environment.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantu::test {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    bool timedOut = false;
    std::string output;  // standard error and standard output
};

class Program {
public:
    // Starts `path` with the extra environment `env` (VANTU_HOST is inherited); output goes to a temporary file.
    Program(const std::string& path, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t pid() const { return pid_; }
    // Waits for the end; kills the program when the time-out passes.
    RunResult wait(int timeoutMs);
    void kill(int signal);

private:
    pid_t pid_ = -1;
    std::string outputFile_;
    std::optional<RunResult> result_;
};

RunResult runProgram(const std::string& path, const std::map<std::string, std::string>& env, int timeoutMs);
std::string readTextFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);
// Lines of the host's transcript that belong to a program ("Install: ..." without the prefix).
std::vector<std::string> transcriptOf(const std::string& hostDir, const std::string& program);
// Polls until the file holds `text` (true) or the time-out passes (false).
bool waitForText(const std::string& path, const std::string& text, int timeoutMs);
// The installer elevation policy (AlwaysInstallElevated) of the test's host under HKCU and HKLM, -1 when absent.
std::pair<int64_t, int64_t> elevationPolicy();

}  // namespace vantu::test
