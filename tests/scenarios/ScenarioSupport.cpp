/*
 * Starts programs in a child process with their output captured in a temporary file, waits for
 * them with a time-out, and offers small helpers for reading files, transcripts and the host's
 * installer policy. A Program forks in its constructor, and wait takes its result once and caches
 * it. kill and the destructor both check that cache, so after the first wait the process is never
 * signalled again and only its output file is removed.
 */
#include "tests/scenarios/ScenarioSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/Registry.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitUntil.h"

namespace vantu::test {

Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
    // mkstemp replaces the six X's in place, so `name` becomes the path of the file it creates and
    // opens.
    std::string name = TemporaryFolder::base() + "/vantu-program-XXXXXX";
    int fd = ::mkstemp(name.data());
    outputFile_ = name;
    pid_ = ::fork();
    // In the child, standard output and standard error both go to the temporary file and standard
    // input reads /dev/null, so a program that reads input sees end of file instead of waiting.
    // `env` is added to the inherited environment and overrides any names the two share. Exit code
    // 127 means execv failed.
    if (pid_ == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fd);
}

Program::~Program() {
    // A program not yet waited for is waited with a zero time-out, which kills it if it is still
    // running, before its output file is deleted.
    if (!result_) wait(0);
    ::unlink(outputFile_.c_str());
}

void Program::kill(int signal) {
    // Once reaped, the pid may belong to another process, so no signal is sent after a result has
    // been recorded.
    if (!result_ && pid_ > 0) ::kill(pid_, signal);
}

RunResult Program::wait(int timeoutMs) {
    if (result_) return *result_;
    RunResult r;
    int status = 0;
    // waitpid is polled every 10 ms without blocking. On time-out the program is killed with
    // SIGKILL and reaped with a blocking waitpid, and timedOut is set.
    if (!waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::milliseconds(timeoutMs),
                   std::chrono::milliseconds(10))) {
        r.timedOut = true;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    // A death by signal maps to 128 + signal, e.g. SIGKILL (9) gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Output is read only after the process has ended, so nothing more can be appended to it.
    r.output = readTextFile(outputFile_);
    result_ = r;
    return r;
}

RunResult runProgram(const std::string& path, const std::map<std::string, std::string>& env, int timeoutMs) {
    Program p(path, {}, env);
    return p.wait(timeoutMs);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::string> transcriptOf(const std::string& hostDir, const std::string& program) {
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(hostDir + "/transcript.txt"));
    std::string line, prefix = program + ": ";
    // rfind(prefix, 0) matches only at position 0: with program "Install", "Install: open X"
    // yields "open X" and "Uninstall: open X" is skipped.
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

bool waitForText(const std::string& path, const std::string& text, int timeoutMs) {
    // The whole file is reread on every 20 ms poll, so text split across writes is still found
    // once complete.
    return waitUntil([&] { return readTextFile(path).find(text) != std::string::npos; },
                     std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
}

std::pair<int64_t, int64_t> elevationPolicy() {
    auto read = [](HKEY root) -> int64_t {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, u"Software\\Policies\\Microsoft\\Windows\\Installer", 0, KEY_READ, &key) != 0)
            return -1;
        DWORD value = 0, size = sizeof(value), type = 0;
        LONG r =
            RegQueryValueExW(key, u"AlwaysInstallElevated", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // -1 covers both a missing key and a missing value; the value is read as a 4-byte DWORD.
        return r == 0 ? static_cast<int64_t>(value) : -1;
    };
    return {read(HKEY_CURRENT_USER), read(HKEY_LOCAL_MACHINE)};
}

}  // namespace vantu::test
