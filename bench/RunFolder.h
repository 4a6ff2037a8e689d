#pragma once

// The temporary folder of one benchmark run, "<temp>/vantu-bench-<process id>-XXXXXX": every host, package and
// extraction of the run lies in it. It goes at the end of the run, and after a failure, SIGINT, SIGTERM, SIGHUP or
// an abort too; a run killed outright (SIGKILL) leaves it to the next run of any benchmark, which removes the folders
// of processes that are gone.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace vantu::bench {

namespace fs = std::filesystem;

class RunFolder {
public:
    static constexpr const char* kPrefix = "vantu-bench-";

    // The run's folder, made on first use.
    static RunFolder& get() {
        static RunFolder folder;
        return folder;
    }

    const fs::path& path() const { return dir_; }
    // A fresh name in the folder ("host-" -> <folder>/host-1, host-2, ...); nothing is made.
    std::string next(const std::string& what) { return (dir_ / (what + std::to_string(++count_))).string(); }

    // Runs before the folder goes at the end of the run (ending what still writes into it); not on a signal.
    void beforeRemoval(std::function<void(const fs::path&)> action) { beforeRemoval_ = std::move(action); }

    // Removes a folder, again while something still writes into it.
    static void remove(const fs::path& dir) {
        std::error_code ec;
        for (int attempt = 0; attempt < 10 && fs::exists(dir, ec); ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fs::remove_all(dir, ec);
        }
    }

    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    RunFolder() {
        removeAbandoned();
        std::string pattern = (fs::temp_directory_path() / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder for the run");
        dir_ = pattern;
        catchSignals();
    }
    ~RunFolder() {
        signalRemoval() = nullptr;
        if (beforeRemoval_) beforeRemoval_(dir_);
        remove(dir_);
    }

    // "<prefix><pid>-..." of a process that is gone.
    static void removeAbandoned() {
        std::error_code ec;
        const size_t prefixLength = std::strlen(kPrefix);
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(kPrefix)) continue;
            const size_t dash = name.find('-', prefixLength);
            if (dash == std::string::npos || dash == prefixLength ||
                name.find_first_not_of("0123456789", prefixLength) != dash)
                continue;
            const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + prefixLength));
            if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) remove(entry.path());
        }
    }

    // On a signal that ends the run, the run's programs are ended and the folder goes through rm, which a signal
    // handler may start (kill, fork, execve and waitpid are safe there; a walk of the folder is not). What they
    // started may still write a little: rm runs twice. Then the signal ends the run as it would have.
    void catchSignals() {
        removeCommand_ = {"/bin/rm", "-rf", dir_.string()};
        for (auto& a : removeCommand_) removeArgv_.push_back(a.data());
        removeArgv_.push_back(nullptr);
        signalRemoval() = this;
        struct sigaction action {};
        action.sa_handler = [](int signal) {
            endChildren();
            if (RunFolder* folder = signalRemoval()) {
                for (int pass = 0; pass < 2; ++pass) {
                    if (pass > 0) {
                        const timespec pause{0, 200000000};
                        ::nanosleep(&pause, nullptr);
                    }
                    const pid_t pid = ::fork();
                    if (pid == 0) {
                        ::execve(folder->removeArgv_[0], folder->removeArgv_.data(), environ);
                        ::_exit(127);
                    }
                    if (pid > 0) ::waitpid(pid, nullptr, 0);
                }
            }
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) ::sigaction(signal, &action, nullptr);
    }
    // Ends every child of this process by its id: the programs it started and, where it is a subreaper, what they
    // left running. Grandchildren come to it as their parents end, hence the passes. Only calls that a signal
    // handler may make.
    static void endChildren() {
        const pid_t self = ::getpid();
        for (int pass = 0; pass < 3; ++pass) {
            const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (proc < 0) return;
            bool ended = false;
            alignas(8) char entries[8192];
            for (ssize_t n; (n = ::getdents64(proc, entries, sizeof entries)) > 0;) {
                for (ssize_t at = 0; at < n;) {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                    at += entry->d_reclen;
                    const pid_t pid = pidOf(entry->d_name);
                    if (pid > 0 && parentOf(proc, entry->d_name) == self) {
                        ::kill(pid, SIGKILL);
                        ::waitpid(pid, nullptr, 0);
                        ended = true;
                    }
                }
            }
            ::close(proc);
            if (!ended) return;
            const timespec pause{0, 20000000};
            ::nanosleep(&pause, nullptr);
        }
    }
    static pid_t pidOf(const char* name) {
        pid_t pid = 0;
        for (; *name; ++name) {
            if (*name < '0' || *name > '9') return 0;
            pid = pid * 10 + (*name - '0');
        }
        return pid;
    }
    // The parent's id in <pid>/stat ("pid (name) state ppid ..."), 0 when it cannot be read.
    static pid_t parentOf(int proc, const char* pid) {
        char path[32] = {};
        size_t length = 0;
        for (; pid[length] && length + 6 < sizeof path; ++length) path[length] = pid[length];
        ::memcpy(path + length, "/stat", 6);
        const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        char text[512];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) return 0;
        text[n] = 0;
        const char* end = ::strrchr(text, ')');
        if (!end || !end[1] || !end[2] || !end[3]) return 0;
        pid_t parent = 0;
        for (const char* c = end + 4; *c >= '0' && *c <= '9'; ++c) parent = parent * 10 + (*c - '0');
        return parent;
    }
    static RunFolder*& signalRemoval() {
        static RunFolder* folder = nullptr;
        return folder;
    }

    fs::path dir_;
    int count_ = 0;
    std::function<void(const fs::path&)> beforeRemoval_;
    std::vector<std::string> removeCommand_;
    std::vector<char*> removeArgv_;
};

}  // namespace vantu::bench
