#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "platform/base/WinError.h"
#include "platform/host/Clock.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"
#include "platform/proc/CommandLine.h"
#include "platform/proc/HostProcesses.h"
#include "platform/proc/ProcessJournal.h"
#include "platform/proc/ProcessStart.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/KernelObject.h"
#include "platform/win/LocalMemory.h"
#include "platform/win/ProcessApi.h"

using vantu::host::Clock;
using vantu::host::fromUtf8;
using vantu::host::toUtf8;

namespace vantu::proc {
namespace {

namespace fs = std::filesystem;

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

const char* priorityName(DWORD cls) {
    switch (cls) {
        case IDLE_PRIORITY_CLASS:
            return "idle";
        case BELOW_NORMAL_PRIORITY_CLASS:
            return "below normal";
        case ABOVE_NORMAL_PRIORITY_CLASS:
            return "above normal";
        case HIGH_PRIORITY_CLASS:
            return "high";
        case REALTIME_PRIORITY_CLASS:
            return "realtime";
        default:
            return "normal";
    }
}

DWORD priorityClassOf(DWORD flags) {
    for (DWORD cls : {IDLE_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                      ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS})
        if (flags & cls) return cls;
    return 0;
}

// waitid's selection by process descriptor, which older C libraries do not name.
constexpr idtype_t kPidfd = static_cast<idtype_t>(3);

uint32_t exitCodeOfStatus(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        switch (WTERMSIG(status)) {
            case SIGSEGV:
            case SIGBUS:
                return 0xC0000005;
            case SIGILL:
                return 0xC000001D;
            case SIGFPE:
                return 0xC0000094;
            default:
                return 1;
        }
    }
    return 1;
}

// One process as its handles see it. A child of this process is reaped here, by whichever of its handles or its
// background waiter sees it end first; any other process is watched through its kernel start time.
//
// A child can be reaped elsewhere too (a waitpid(-1) of the embedding program), and its pid then reused by another
// child: a child is only ever reaped after its start time proved the zombie is the same process, and a child whose
// pid now names another process counts as ended.
class ProcessState {
public:
    ProcessState(fs::path root, int pid, uint64_t startTime, bool child)
        : root_(std::move(root)), pid_(pid), startTime_(startTime), child_(child) {
        if (!child_) return;
        // A descriptor of the very process: its polls need no start time. Taken while the start time still names
        // the child (read once here), else the child was reaped elsewhere and the descriptor names another.
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd_ >= 0 && HostProcesses::startTimeOf(pid_) != startTime_) {
            ::close(pidfd_);
            pidfd_ = -1;
            reapedElsewhere_ = true;
        }
    }
    ~ProcessState() {
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // Keeps the state of a child alive until the child has ended and been reaped, so every handle opened meanwhile
    // shares this one state (and its exit code) and no second waiter races it for the child's status. A child with
    // a descriptor is watched by the process's one reaper thread; any other by a thread of its own.
    static void watch(const std::shared_ptr<ProcessState>& state);

    // The descriptor of the child, -1 when it has none.
    int pidfd() const { return pidfd_; }

    int pid() const { return pid_; }
    uint64_t startTime() const { return startTime_; }
    const fs::path& root() const { return root_; }

    // True once the process has ended (its exit code known).
    bool poll() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return true;
        HostProcesses procs(root_);
        if (child_) {
            std::optional<uint32_t> code;
            if (!childEnded(code)) return false;
            exitCode_ = procs.exitCodeOf(pid_, startTime_).value_or(code.value_or(1));
        } else {
            bool gone = false;
            uint64_t now = HostProcesses::startTimeOf(pid_, &gone);
            if (now == startTime_ && !gone) return false;
            exitCode_ = procs.exitCodeOf(pid_, startTime_).value_or(1);
        }
        ended_ = true;
        if (child_) {
            ProcessJournal(root_).recordExit(pid_, exitCode_);
            procs.forget(pid_, startTime_);
        }
        endedChanged_.notify_all();
        return true;
    }

    std::optional<uint32_t> exitCode() {
        if (!poll()) return std::nullopt;
        std::lock_guard<std::mutex> lock(mutex_);
        return exitCode_;
    }

    // Waits in program time. A child's end, seen by its background waiter, ends the wait at once: a child the
    // reaper watches is looked at again only now and then; any other process a few hundred times a second of real
    // time.
    bool waitEnded(DWORD timeoutMs) {
        auto deadline =
            timeoutMs == INFINITE ? std::chrono::steady_clock::time_point::max() : Clock::deadline(timeoutMs);
        const auto every = reaped_ ? std::chrono::milliseconds(250) : std::chrono::milliseconds(3);
        for (;;) {
            if (poll()) return true;
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            auto step = std::min<std::chrono::steady_clock::duration>(every, deadline - now);
            std::unique_lock<std::mutex> lock(mutex_);
            endedChanged_.wait_for(lock, step, [this] { return ended_; });
        }
    }

private:
    // Whether the child has ended; reaps it (and gives its status) only when the zombie is this very process.
    bool childEnded(std::optional<uint32_t>& code) const {
        if (reapedElsewhere_) return true;
        siginfo_t info{};
        if (pidfd_ >= 0) {
            // The descriptor names this process alone: running is running, and its zombie keeps its pid.
            if (::waitid(kPidfd, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
                return errno != EINTR;  // ECHILD: reaped by someone else
            if (info.si_pid == 0) return false;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) code = exitCodeOfStatus(status);
            return true;
        }
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
            return errno != EINTR;  // ECHILD: reaped by someone else
        const bool same = HostProcesses::startTimeOf(pid_) == startTime_;
        if (info.si_pid == 0) return !same;  // running: ours, or another child that took over the pid
        if (!same) return true;              // another child's zombie: ours was reaped elsewhere
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) code = exitCodeOfStatus(status);
        return true;
    }

    std::mutex mutex_;
    std::condition_variable endedChanged_;
    fs::path root_;
    int pid_;
    uint64_t startTime_;
    bool child_;
    int pidfd_ = -1;  // none: the start time tells this child from another that took over its pid
    bool reapedElsewhere_ = false;
    std::atomic<bool> reaped_{false};  // the reaper thread watches it
    bool ended_ = false;
    uint32_t exitCode_ = STILL_ACTIVE;
};

// The children of this process that have a descriptor, watched on one thread until each has ended and been reaped:
// a thread started and ended for every program cost more than the program's own start.
class Reaper {
public:
    static Reaper& get() {
        static auto* reaper = new Reaper;  // its thread may run on during exit
        return *reaper;
    }

    // False when the child cannot be watched here (no descriptor, or no thread could be started).
    bool add(const std::shared_ptr<ProcessState>& state) {
        if (state->pidfd() < 0) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_ && !start()) return false;
        added_.push_back(state);
        const uint64_t one = 1;
        ssize_t n = ::write(wake_, &one, sizeof one);
        (void)n;
        return true;
    }

private:
    bool start() {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return false;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            ::close(wake_);
            wake_ = -1;
            return false;
        }
        started_ = true;
        return true;
    }

    void run() {
        std::vector<std::shared_ptr<ProcessState>> watched;
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (auto& state : added_) watched.push_back(std::move(state));
                added_.clear();
            }
            fds.assign(1, pollfd{wake_, POLLIN, 0});
            for (const auto& state : watched) fds.push_back(pollfd{state->pidfd(), POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(3));
                continue;
            }
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                ssize_t n = ::read(wake_, &count, sizeof count);
                (void)n;
            }
            // A descriptor turns readable when its process ends; poll decides, and reaps it.
            for (size_t i = watched.size(); i-- > 0;)
                if (fds[i + 1].revents != 0 && watched[i]->poll()) watched.erase(watched.begin() + i);
        }
    }

    std::mutex mutex_;
    std::vector<std::shared_ptr<ProcessState>> added_;  // not yet taken by the thread
    int wake_ = -1;                                     // counts additions, so the thread takes them
    bool started_ = false;
};

void ProcessState::watch(const std::shared_ptr<ProcessState>& state) {
    if (!state->child_) return;
    if (Reaper::get().add(state)) {
        state->reaped_ = true;
        return;
    }
    std::thread([state] {
        while (!state->poll()) {
            siginfo_t info{};
            // Blocks until the pid has ended without reaping it; poll decides whose zombie it is.
            if (::waitid(P_PID, static_cast<id_t>(state->pid_), &info, WEXITED | WNOWAIT) < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }).detach();
}

std::mutex& statesMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<int, std::weak_ptr<ProcessState>>& states() {
    static auto* s = new std::map<int, std::weak_ptr<ProcessState>>;
    return *s;
}

std::shared_ptr<ProcessState> stateFor(const fs::path& root, int pid, uint64_t startTime, bool child) {
    std::lock_guard<std::mutex> lock(statesMutex());
    auto& entry = states()[pid];
    if (auto existing = entry.lock(); existing && existing->startTime() == startTime) return existing;
    auto created = std::make_shared<ProcessState>(root, pid, startTime, child);
    entry = created;
    ProcessState::watch(created);
    return created;
}

class ProcessObject : public win::KernelObject {
public:
    explicit ProcessObject(std::shared_ptr<ProcessState> state) : state(std::move(state)) {}
    DWORD wait(DWORD timeoutMs) override {
        ProcessJournal(state->root()).recordWait(state->pid(), "end", timeoutMs);
        return state->waitEnded(timeoutMs) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    std::shared_ptr<ProcessState> state;
};

class ThreadObject : public win::KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ProcessState> state) : state(std::move(state)) {}
    DWORD wait(DWORD timeoutMs) override { return state->waitEnded(timeoutMs) ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    std::shared_ptr<ProcessState> state;
};

class TokenObject : public win::KernelObject {
public:
    explicit TokenObject(std::string integrity, bool primary) : integrity(std::move(integrity)), primary(primary) {}
    std::string integrity;
    bool primary;
};

class SnapshotObject : public win::KernelObject {
public:
    std::vector<PROCESSENTRY32W> entries;
    size_t next = 0;
};

// SIDs made by ConvertStringSidToSidW, in their binary layout.
std::mutex& sidsMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::set<void*>& sids() {
    static auto* s = new std::set<void*>;
    return *s;
}

std::string integrityOfRid(uint32_t rid) {
    if (rid < 0x1000) return "untrusted";
    if (rid < 0x2000) return "low";
    if (rid < 0x3000) return "medium";
    if (rid < 0x4000) return "high";
    return "system";
}

}  // namespace

void markInputIdle() {
    auto root = host::Host::root();
    if (!root) return;
    HostProcesses(*root).markIdle(::getpid(), HostProcesses::startTimeOf(::getpid()));
}

HANDLE handleOfChild(int pid, uint64_t startTime) {
    auto root = host::Host::root();
    if (!root) return nullptr;
    return win::HandleTable::add(std::make_shared<ProcessObject>(stateFor(*root, pid, startTime, true)));
}

void reapWhenEnded(int pid) {
    auto root = host::Host::root();
    if (root) stateFor(*root, pid, HostProcesses::startTimeOf(pid), true);
}

const char* currentIntegrity() {
    static const std::string label = [] {
        const char* v = std::getenv("VANTU_INTEGRITY");
        return std::string(v && *v ? v : "high");
    }();
    return label.c_str();
}

}  // namespace vantu::proc

using namespace vantu::proc;

namespace {

BOOL startProcess(const std::string& integrity, const char* how, LPCWSTR applicationName, LPWSTR commandLine,
                  DWORD creationFlags, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                  LPPROCESS_INFORMATION info) {
    StartRequest req;
    if (applicationName) req.applicationName = vantu::host::wideString(applicationName);
    if (commandLine) req.commandLine = vantu::host::wideString(commandLine);
    if (currentDirectory) req.currentDirectory = vantu::host::wideString(currentDirectory);
    req.hasCurrentDirectory = currentDirectory != nullptr;
    req.showWindow = startupInfo && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? startupInfo->wShowWindow : -1;
    DWORD cls = priorityClassOf(creationFlags);
    req.priority = cls ? priorityName(cls) : "normal";
    req.integrity = integrity;
    req.how = how;
    StartResult result;
    DWORD error = startProgram(req, result);
    if (error != 0) {
        SetLastError(error);
        return FALSE;
    }
    auto state = stateFor(result.root, result.pid, result.startTime, true);
    if (info) {
        info->hProcess = vantu::win::HandleTable::add(std::make_shared<ProcessObject>(state));
        info->hThread = vantu::win::HandleTable::add(std::make_shared<ThreadObject>(state));
        info->dwProcessId = static_cast<DWORD>(result.pid);
        info->dwThreadId = static_cast<DWORD>(result.pid);
    }
    return TRUE;
}

std::shared_ptr<ProcessObject> processOf(HANDLE h) {
    auto p = vantu::win::HandleTable::getAs<ProcessObject>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
    return startProcess(currentIntegrity(), "CreateProcess", applicationName, commandLine, creationFlags,
                        currentDirectory, startupInfo, processInformation);
}

BOOL CreateProcessAsUserW(HANDLE token, LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                          LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags, LPVOID, LPCWSTR currentDirectory,
                          LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
    auto t = vantu::win::HandleTable::getAs<TokenObject>(token);
    if (!t || !t->primary) {
        SetLastError(t ? 1309 /* ERROR_NO_IMPERSONATION_TOKEN */ : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return startProcess(t->integrity, "CreateProcessAsUser", applicationName, commandLine, creationFlags,
                        currentDirectory, startupInfo, processInformation);
}

DWORD WaitForInputIdle(HANDLE process, DWORD timeoutMs) {
    auto p = processOf(process);
    if (!p) return WAIT_FAILED;
    auto& s = *p->state;
    ProcessJournal(s.root()).recordWait(s.pid(), "idle", timeoutMs);
    HostProcesses procs(s.root());
    auto deadline = timeoutMs == INFINITE ? std::chrono::steady_clock::time_point::max() : Clock::deadline(timeoutMs);
    // Woken by a change of the records folder (the idle mark made) and by the process's end rather than polled in
    // steps; each wake-up only prompts the checks, which alone decide. The watches are set before the first check,
    // so a mark made in between still wakes the wait. Without them, a step bounds how late a change is seen.
    const vantu::host::UniqueFd changes(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    const bool watched =
        changes.valid() && ::inotify_add_watch(changes.get(), (s.root() / "processes").c_str(),
                                               IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW) >= 0;
    const vantu::host::UniqueFd end(static_cast<int>(::syscall(SYS_pidfd_open, s.pid(), 0)));
    bool endSeen = false;
    for (;;) {
        if (procs.isIdle(s.pid(), s.startTime()) || s.poll()) return 0;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return WAIT_TIMEOUT;
        const bool woken = watched && end.valid() && !endSeen;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min<std::chrono::steady_clock::duration>(
            woken ? std::chrono::milliseconds(250) : std::chrono::milliseconds(3), deadline - now));
        // An end seen once stays readable: from then on the checks decide in steps.
        pollfd fds[2] = {{changes.get(), POLLIN, 0}, {endSeen ? -1 : end.get(), POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(wait.count())) > 0) {
            if (fds[1].revents) endSeen = true;
            char events[4096];
            if (fds[0].revents & POLLIN)
                while (::read(changes.get(), events, sizeof events) > 0) {
                }
        }
    }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == kCurrentProcess) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto p = processOf(process);
    if (!p) return FALSE;
    *exitCode = p->state->exitCode().value_or(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process == kCurrentProcess) ExitProcess(exitCode);
    auto p = processOf(process);
    if (!p) return FALSE;
    auto& s = *p->state;
    HostProcesses procs(s.root());
    ProcessRecord r;
    r.pid = s.pid();
    r.startTime = s.startTime();
    if (s.poll() || !procs.terminate(r, exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    auto root = vantu::host::Host::root();
    std::optional<ProcessRecord> r;
    if (root) r = HostProcesses(*root).find(static_cast<int>(processId));
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool child = r->parentPid == ::getpid();
    return vantu::win::HandleTable::add(std::make_shared<ProcessObject>(stateFor(*root, r->pid, r->startTime, child)));
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

DWORD GetProcessId(HANDLE process) {
    if (process == kCurrentProcess) return GetCurrentProcessId();
    auto p = processOf(process);
    return p ? static_cast<DWORD>(p->state->pid()) : 0;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
    if (priorityClassOf(priorityClass) != priorityClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto root = vantu::host::Host::root();
    int pid = ::getpid();
    if (process != kCurrentProcess) {
        auto p = processOf(process);
        if (!p) return FALSE;
        pid = p->state->pid();
    }
    if (root) ProcessJournal(*root).recordPriority(pid, priorityName(priorityClass));
    return TRUE;
}

DWORD GetPriorityClass(HANDLE) { return NORMAL_PRIORITY_CLASS; }

LPWSTR GetCommandLineW() {
    static std::u16string* line = [] {
        const char* v = std::getenv("VANTU_CMDLINE");
        if (v) return new std::u16string(fromUtf8(v));
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::u16string text;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            if (!text.empty()) text += u' ';
            text += quoteArgument(fromUtf8(all.substr(start, end - start)));
            start = end + 1;
        }
        return new std::u16string(text);
    }();
    return line->data();
}

void ExitProcess(UINT exitCode) {
    if (auto root = vantu::host::Host::root()) {
        int pid = ::getpid();
        HostProcesses(*root).recordExitCode(pid, HostProcesses::startTimeOf(pid), exitCode);
    }
    std::exit(static_cast<int>(exitCode & 0xFF));
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    auto snap = std::make_shared<SnapshotObject>();
    auto root = vantu::host::Host::root();
    if ((flags & TH32CS_SNAPPROCESS) && root) {
        for (const auto& r : HostProcesses(*root).running()) {
            PROCESSENTRY32W e{};
            e.dwSize = sizeof e;
            e.th32ProcessID = static_cast<DWORD>(r.pid);
            e.th32ParentProcessID = static_cast<DWORD>(r.parentPid);
            e.cntThreads = 1;
            std::u16string name(fileNameOf(fromUtf8(r.image)));
            name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
            std::copy(name.begin(), name.end(), e.szExeFile);
            snap->entries.push_back(e);
        }
    }
    return vantu::win::HandleTable::add(snap);
}

static BOOL nextEntry(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
    auto s = vantu::win::HandleTable::getAs<SnapshotObject>(snapshot);
    if (!s || !entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (first) s->next = 0;
    if (s->next >= s->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = s->entries[s->next++];
    return TRUE;
}

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return nextEntry(snapshot, entry, true); }
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return nextEntry(snapshot, entry, false); }

BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
    if (!token || process != kCurrentProcess) {
        SetLastError(token ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = vantu::win::HandleTable::add(std::make_shared<TokenObject>(currentIntegrity(), true));
    return TRUE;
}

BOOL DuplicateTokenEx(HANDLE existingToken, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL, TOKEN_TYPE type,
                      PHANDLE newToken) {
    auto t = vantu::win::HandleTable::getAs<TokenObject>(existingToken);
    if (!t || !newToken) {
        SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *newToken = vantu::win::HandleTable::add(std::make_shared<TokenObject>(t->integrity, type == TokenPrimary));
    return TRUE;
}

static bool isOwnSid(PSID sid) {
    std::lock_guard<std::mutex> lock(sidsMutex());
    return sid && sids().count(sid);
}

BOOL SetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID information, DWORD length) {
    auto t = vantu::win::HandleTable::getAs<TokenObject>(token);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (infoClass != TokenIntegrityLevel || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* label = static_cast<TOKEN_MANDATORY_LABEL*>(information);
    if (!isOwnSid(label->Label.Sid) || !(label->Label.Attributes & SE_GROUP_INTEGRITY) ||
        length < GetLengthSid(label->Label.Sid) + 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* bytes = static_cast<const BYTE*>(label->Label.Sid);
    uint32_t rid = 0;
    std::memcpy(&rid, bytes + 8, 4);
    t->integrity = integrityOfRid(rid);
    return TRUE;
}

BOOL ConvertStringSidToSidW(LPCWSTR sidText, PSID* sid) {
    if (!sidText || !sid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // "S-1-<authority>-<sub>-…"
    std::string text = toUtf8(vantu::host::wideString(sidText));
    std::vector<uint64_t> parts;
    if (text.rfind("S-1-", 0) != 0) {
        SetLastError(1337 /* ERROR_INVALID_SID */);
        return FALSE;
    }
    size_t pos = 4;
    while (pos <= text.size()) {
        size_t dash = text.find('-', pos);
        std::string part = text.substr(pos, dash == std::string::npos ? std::string::npos : dash - pos);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) {
            SetLastError(1337);
            return FALSE;
        }
        parts.push_back(std::strtoull(part.c_str(), nullptr, 10));
        if (dash == std::string::npos) break;
        pos = dash + 1;
    }
    if (parts.size() < 2 || parts.size() > 16) {
        SetLastError(1337);
        return FALSE;
    }
    size_t count = parts.size() - 1;
    auto* bytes = new BYTE[8 + 4 * count]();
    bytes[0] = 1;
    bytes[1] = static_cast<BYTE>(count);
    for (int i = 0; i < 6; ++i) bytes[2 + i] = static_cast<BYTE>(parts[0] >> (8 * (5 - i)));
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = static_cast<uint32_t>(parts[i + 1]);
        std::memcpy(bytes + 8 + 4 * i, &v, 4);
    }
    {
        std::lock_guard<std::mutex> lock(sidsMutex());
        sids().insert(bytes);
    }
    *sid = bytes;
    return TRUE;
}

DWORD GetLengthSid(PSID sid) {
    if (!sid) return 0;
    return 8 + 4 * static_cast<const BYTE*>(sid)[1];
}

HANDLE LocalFree(HANDLE memory) {
    if (!memory) return nullptr;
    {
        std::lock_guard<std::mutex> lock(sidsMutex());
        if (!sids().erase(memory)) {
            // Not a security identifier: a block of LocalAlloc, or nothing known.
            if (vantu::win::freeLocalBlock(memory)) return nullptr;
            SetLastError(ERROR_INVALID_HANDLE);
            return memory;
        }
    }
    delete[] static_cast<BYTE*>(memory);
    return nullptr;
}
