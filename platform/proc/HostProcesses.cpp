#include "platform/proc/HostProcesses.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/Host.h"
#include "platform/host/PathConfinement.h"
#include "platform/proc/NativePrograms.h"
#include "platform/proc/TableFile.h"
#include "platform/proc/TerminalChannel.h"

extern char** environ;

namespace vantu::proc {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kBadExeFormat = 193;
constexpr uint32_t kDirectory = 267;

uint32_t errorOfErrno(int e) {
    switch (e) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
        case EPERM:
            return kAccessDenied;
        case ENOEXEC:
            return kBadExeFormat;
        case ENOMEM:
            return kNotEnoughMemory;
        default:
            return kGenFailure;
    }
}

// What a started program's first moments need, all prepared by the starter. The child shares the starter's memory until
// its program runs (nothing is copied, however large the starter): it calls no function that allocates, takes a lock or
// is bound on first call, only system calls through pointers taken here, and it writes nothing of the starter's but the
// starting thread's errno, while that thread waits with its signals blocked.
struct ChildStart {
    long (*sys)(long, ...);
    int (*fexecve)(int, char* const*, char* const*);
    int (*execve)(const char*, char* const*, char* const*);
    const int* error;  // where those calls leave their error: the starting thread's errno
    int go;            // the starter's word that the record is written
    int goOther;       // the starter's end of that pipe
    int report;        // the exec error back to the starter
    int input;         // -1: none
    int output;        // -1: none
    int program;       // the descriptor run; -1: exePath
    int terminal;      // the channel to the starter's terminal, kept at its number; -1: none
    bool script;
    const char* folder;  // empty: the starter's
    const char* exePath;
    char* const* argv;
    char* const* envp;
    bool drop;
    uid_t uid;
    gid_t gid;
    sigset_t mask;       // the starter's thread's, which the program gets
    int handled[_NSIG];  // signals the starter handles: the program starts with their default
    int handledCount;
    long openMax;
};

// Makes `to` a copy of `from` that stays open across the exec.
__attribute__((no_sanitize("address", "thread", "undefined"))) void childDup(const ChildStart& c, int from, int to) {
    if (from == to)
        c.sys(SYS_fcntl, to, F_SETFD, 0L);
    else
        c.sys(SYS_dup3, from, to, 0);
}

// Closes every descriptor from 3 on but the three kept (-1: none), given in any order.
__attribute__((no_sanitize("address", "thread", "undefined"))) void childCloseFrom(const ChildStart& c, int a, int b,
                                                                                   int d) {
    // Sorted in place: nothing here may call code that is instrumented.
    int t;
    if (a > b) t = a, a = b, b = t;
    if (b > d) t = b, b = d, d = t;
    if (a > b) t = a, a = b, b = t;
#ifdef SYS_close_range
    int from = 3;
    bool done = true;
    for (int kept : {a, b, d}) {
        if (kept < from) continue;
        if (kept > from) done = c.sys(SYS_close_range, from, kept - 1, 0) == 0 && done;
        from = kept + 1;
    }
    if (c.sys(SYS_close_range, from, ~0U, 0) == 0 && done) return;
#endif
    for (long fd = 3; fd < c.openMax; ++fd)
        if (fd != a && fd != b && fd != d) c.sys(SYS_close, fd);
}

// The system calls take their arguments as longs; the kernel's signal set is _NSIG bits.
constexpr long kSigsetSize = _NSIG / 8;
#ifdef SYS_setgroups32
constexpr long kSetGroups = SYS_setgroups32, kSetGid = SYS_setgid32, kSetUid = SYS_setuid32;
#else
constexpr long kSetGroups = SYS_setgroups, kSetGid = SYS_setgid, kSetUid = SYS_setuid;
#endif

// The started child, on a stack of its own, with every signal blocked.
__attribute__((no_sanitize("address", "thread", "undefined"))) int childMain(void* arg) {
    const ChildStart& c = *static_cast<const ChildStart*>(arg);
    c.sys(SYS_close, c.goOther);
    // The program runs only once its record is written: a starter killed before that leaves no program the host cannot
    // see (the pipe then closes without the word). Until the word, the starter's thread runs too: nothing here may fail
    // and set its errno (with every signal blocked the read is never interrupted).
    char word = 0;
    if (c.sys(SYS_read, c.go, &word, 1L) != 1) c.sys(SYS_exit_group, 127);
    if (c.input >= 0) childDup(c, c.input, 0);
    if (c.output >= 0) {
        childDup(c, c.output, 1);
        childDup(c, c.output, 2);
        // The log is opened without blocking; the program writes it as any console.
        c.sys(SYS_fcntl, 1, F_SETFL, c.sys(SYS_fcntl, 1, F_GETFL) & ~O_NONBLOCK);
    }
    int code = 0;
    if (*c.folder && c.sys(SYS_chdir, c.folder) != 0) code = -1;
    if (code == 0 && c.drop) {
        // The system calls themselves: the C library's would change the credentials of the starter's threads.
        if (c.sys(kSetGroups, 1, &c.gid) != 0 || c.sys(kSetGid, c.gid) != 0 || c.sys(kSetUid, c.uid) != 0)
            code = *c.error;
    }
    if (code == 0) {
        childCloseFrom(c, c.report, c.program, c.terminal);
        if (c.terminal >= 0) c.sys(SYS_fcntl, c.terminal, F_SETFD, 0L);
        // The starter's handlers are its own code: the program starts with their defaults and the starter's mask.
        static const unsigned long byDefault[8] = {};
        for (int i = 0; i < c.handledCount; ++i) c.sys(SYS_rt_sigaction, c.handled[i], byDefault, nullptr, kSigsetSize);
        c.sys(SYS_rt_sigprocmask, SIG_SETMASK, &c.mask, nullptr, kSigsetSize);
        if (c.program >= 0) {
            // A script's interpreter reads it through the descriptor, which must stay open across the exec.
            if (c.script) c.sys(SYS_fcntl, c.program, F_SETFD, 0L);
            c.fexecve(c.program, c.argv, c.envp);
        } else {
            c.execve(c.exePath, c.argv, c.envp);
        }
        code = *c.error;
    }
    c.sys(SYS_write, c.report, &code, sizeof code);
    c.sys(SYS_exit_group, 127);
    return 127;
}

// The signals this process handles (glibc's own, which it does not report, among them).
int handledSignals(int (&out)[_NSIG]) {
    int count = 0;
    for (int sig = 1; sig < _NSIG; ++sig) {
        struct sigaction action {};
        if (::sigaction(sig, nullptr, &action) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN))
            out[count++] = sig;
    }
    return count;
}

std::string readHead(int fd) {
    char buf[16] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// The host folder at `root`: the current host's held descriptor when it is that folder, else `root` opened.
std::shared_ptr<const vantu::host::HostFolder> hostFolderOf(const fs::path& root) {
    std::string spelled = root.string();
    while (spelled.size() > 1 && spelled.back() == '/') spelled.pop_back();
    if (auto current = vantu::host::Host::folder(); current && current->path() == spelled) return current;
    const int fd = ::open(spelled.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_shared<const vantu::host::HostFolder>(spelled, fd);
}

// A program file, opened once: what is checked (its kind, its content) is what runs. A file of the drives is opened
// inside them; a stand-in the request names elsewhere (the build's own) as named.
vantu::host::UniqueFd openProgram(const vantu::host::HostFolder& host, const fs::path& file) {
    const std::string path = file.string();
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    vantu::host::UniqueFd fd(path.starts_with(host.path() + "/drives/") ? vantu::host::inside::open(host, path, flags)
                                                                        : ::open(path.c_str(), flags | O_CLOEXEC));
    struct stat st {};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.reset();
    return fd;
}

}  // namespace

HostProcesses::HostProcesses(fs::path hostRoot) : root_(std::move(hostRoot)) {}

std::string HostProcesses::recordName(int pid, uint64_t startTime) {
    return std::to_string(pid) + "-" + std::to_string(startTime);
}

vantu::host::HostDir HostProcesses::records(bool create) const {
    return vantu::host::HostDir::open(root_.string(), "processes", create);
}

uint64_t HostProcesses::startTimeOf(int pid, bool* ended) {
    if (ended) *ended = true;
    if (pid <= 0) return 0;
    // Plain reads: a process that ends meanwhile makes the read fail (ESRCH), which counts as gone.
    std::string stat;
    int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) stat.append(buf, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0) return 0;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    const char* p = stat.c_str() + close + 1;
    while (*p == ' ') ++p;
    char state = *p;
    // starttime is the 20th field after the state.
    for (int field = 0; field < 19 && *p; ++p)
        if (*p == ' ') ++field;
    if (ended) *ended = state == 'Z' || state == 'X';
    return std::strtoull(p, nullptr, 10);
}

uint32_t HostProcesses::spawn(const SpawnRequest& req, int& pid) const {
    pid = 0;
    std::error_code ec;
    auto status = fs::status(req.file, ec);
    if (!fs::exists(status)) return fs::is_directory(req.file.parent_path(), ec) ? kFileNotFound : kPathNotFound;
    // Only a regular file is a program (a FIFO or device is never opened for its head).
    if (!fs::is_regular_file(status)) return kAccessDenied;
    if (!req.folder.empty() && !fs::is_directory(req.folder, ec)) return kDirectory;
    const auto host = hostFolderOf(root_);
    if (!host) return kPathNotFound;

    fs::path exe = req.file;
    // The descriptor the child runs (the file's content as checked); none: the stand-in named by VANTU_STANDIN.
    vantu::host::UniqueFd program = openProgram(*host, req.file);
    if (!program.valid()) return errno == ENOENT ? kFileNotFound : kAccessDenied;
    const std::string head = readHead(program.get());
    const bool script = head.starts_with("#!");
    NativePrograms native(root_);
    if (NativePrograms::isNativeHead(head)) {
        // Only the project's own programs run natively; any other file a package brought is no Windows program.
        if (!native.allows(program.get())) return kBadExeFormat;
        // Windows files carry no execute bit; the host's copies get it on first start.
        struct stat st {};
        if (::fstat(program.get(), &st) == 0 && !(st.st_mode & S_IXUSR))
            ::fchmod(program.get(), (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
    } else if (head.rfind("VANTU-STANDIN", 0) == 0) {
        const char* standin = std::getenv("VANTU_STANDIN");
        exe = !req.standin.empty() ? req.standin : standin && *standin ? fs::path(standin) : fs::path();
        program.reset();
        if (exe.empty() || !fs::exists(exe, ec)) return kFileNotFound;
        // The host's own copy of the stand-in is a file of its drives like any other.
        if (!req.standin.empty()) {
            program = openProgram(*host, exe);
            if (!program.valid()) return kFileNotFound;
            if (!native.allows(program.get())) return kBadExeFormat;
        }
    } else {
        return kBadExeFormat;
    }
    const int programFd = program.get();

    std::vector<std::string> args = req.argv;
    if (args.empty()) args.emplace_back();
    args[0] = req.file.string();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program's own channel to the terminal this process lends, if it lends one; never an inherited one.
    TerminalChannelEnd terminal;
    std::vector<std::string> envStrings;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        bool overridden = key == "VANTU_HOST_ID" || key == "VANTU_NATIVE_KEY" || key == kTerminalChannelVariable;
        for (const auto& kv : req.env) overridden = overridden || kv.first == key;
        if (!overridden) envStrings.push_back(std::move(entry));
    }
    if (terminal.fd() >= 0) envStrings.push_back(terminal.variable());
    for (const auto& kv : req.env) envStrings.push_back(kv.first + "=" + kv.second);
    // The mark that proves the process (and what it starts) belongs to this host before it is ever signalled.
    std::string mark = markOf(root_);
    if (!mark.empty()) envStrings.push_back(mark);
    // What this session's processes recognised as the host's programs stays known to the programs it starts.
    envStrings.push_back(NativePrograms::sessionEnvironment());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
    if (req.dropToInvokingUser && ::geteuid() == 0) {
        const char* su = std::getenv("SUDO_UID");
        const char* sg = std::getenv("SUDO_GID");
        if (su && *su) {
            drop = true;
            uid = static_cast<uid_t>(std::strtoul(su, nullptr, 10));
            gid = sg && *sg ? static_cast<gid_t>(std::strtoul(sg, nullptr, 10)) : static_cast<gid_t>(uid);
        }
    }

    std::string folder = req.folder.string();
    std::string exePath = exe.string();
    // A started program has no console of the starter's: its output goes to the host's console log.
    int output = vantu::host::HostDir::open(root_.string(), "log", true)
                     .openFile("console.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // fds: the child's exec error back to the starter; go: the starter's word that the record is written.
    int fds[2] = {-1, -1}, go[2] = {-1, -1};
    // The child's stack, below a guard page.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t stackSize = page + 64 * 1024;
    void* stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED || ::mprotect(stack, page, PROT_NONE) != 0 || ::pipe2(fds, O_CLOEXEC) != 0 ||
        ::pipe2(go, O_CLOEXEC) != 0) {
        int e = errno;
        for (int fd : {fds[0], fds[1], output, input})
            if (fd >= 0) ::close(fd);
        if (stack != MAP_FAILED) ::munmap(stack, stackSize);
        return errorOfErrno(e);
    }

    ChildStart c{};
    c.sys = &::syscall;
    c.fexecve = &::fexecve;
    c.execve = &::execve;
    c.error = &errno;
    c.go = go[0];
    c.goOther = go[1];
    c.report = fds[1];
    c.input = input;
    c.output = output;
    c.program = programFd;
    c.terminal = terminal.fd();
    c.script = script;
    c.folder = folder.c_str();
    c.exePath = exePath.c_str();
    c.argv = argv.data();
    c.envp = envp.data();
    c.drop = drop;
    c.uid = uid;
    c.gid = gid;
    c.handledCount = handledSignals(c.handled);
    c.openMax = ::sysconf(_SC_OPEN_MAX);
    // The child starts with every signal blocked: no handler of this process runs on it.
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &c.mask);
    pid_t child = ::clone(childMain, static_cast<char*>(stack) + stackSize, CLONE_VM | SIGCHLD, &c);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &c.mask, nullptr);
    if (child < 0) {
        for (int fd : {fds[0], fds[1], go[0], go[1], output, input})
            if (fd >= 0) ::close(fd);
        ::munmap(stack, stackSize);
        return errorOfErrno(cloneError);
    }
    ::close(fds[1]);
    ::close(go[0]);
    for (int fd : {output, input})
        if (fd >= 0) ::close(fd);
    const uint64_t start = startTimeOf(child);
    const auto recordsDir = records(true);
    const std::string record = recordName(child, start);
    // Records of processes are read by the host's processes while they run, never after a restart of the machine
    // (no process survives it, and a stale record is dropped by its start time): a rename suffices, no flush.
    const bool recorded =
        start != 0 && TableFile(root_, "processes", record).write({{req.image, std::to_string(::getpid())}}, false);
    // From the word on the child runs and sets this thread's errno: the thread waits, with its signals blocked (no
    // handler of its runs meanwhile), until the child has left this memory (its program runs) or reported.
    sigset_t mine;
    ::pthread_sigmask(SIG_SETMASK, &all, &mine);
    if (recorded) {
        const char word = 1;
        ssize_t sent = ::write(go[1], &word, 1);
        (void)sent;
    }
    ::close(go[1]);
    int childError = 0;
    ssize_t n;
    do {
        n = ::read(fds[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    const bool failed = !recorded || n == static_cast<ssize_t>(sizeof childError);
    if (failed) {
        // A child that reported still runs on its stack until it ends.
        int st;
        while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
    ::munmap(stack, stackSize);
    if (failed) {
        if (recorded) recordsDir.remove(record);
        if (!recorded) return kAccessDenied;
        return childError == -1 ? kDirectory : errorOfErrno(childError);
    }

    pid = child;
    terminal.started(child);
    // The pipe closes while the new program is still being loaded, before its environment (and so the host's
    // mark) can be read: the caller is answered once the program can be seen as the host's.
    for (int i = 0; i < 5000 && !belongsToHost(child); ++i) {
        bool ended = true;
        if (startTimeOf(child, &ended) != start || ended) break;
        ::usleep(1000);
    }
    return 0;
}

bool HostProcesses::isAlive(const ProcessRecord& r) const {
    bool ended = true;
    uint64_t start = startTimeOf(r.pid, &ended);
    // A record is a file anyone in the host can plant: the process itself must carry this host's mark.
    return start != 0 && start == r.startTime && !ended && belongsToHost(r.pid);
}

bool HostProcesses::belongsToHost(int pid) const {
    std::string mark = markOf(root_);
    if (mark.empty() || pid <= 0) return false;
    mark.push_back('\0');
    // While a process is in execve (a script's interpreter starting its program) its new environment is not set
    // up yet and reads as empty for a moment: read again before calling it foreign.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // The environment the process was started with; unreadable (another user's) counts as not ours.
        int fd = ::open(("/proc/" + std::to_string(pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        std::string environment;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && environment.size() < (1u << 20))
            environment.append(buf, static_cast<size_t>(n));
        ::close(fd);
        if (n == 0 && !environment.empty())
            return environment.starts_with(mark) || environment.find("\0" + mark) != std::string::npos;
        bool ended = true;
        if (startTimeOf(pid, &ended) == 0 || ended) return false;
        ::usleep(500);
    }
    return false;
}

std::string HostProcesses::markOf(const fs::path& root) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) return {};
    return "VANTU_HOST_ID=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::vector<ProcessRecord> HostProcesses::running() const {
    std::vector<ProcessRecord> out;
    const auto dir = records(false);
    for (const std::string& name : dir.names()) {
        size_t dash = name.find('-');
        if (dash == std::string::npos || name.find('.') != std::string::npos) continue;
        ProcessRecord r;
        r.pid = std::atoi(name.substr(0, dash).c_str());
        r.startTime = std::strtoull(name.c_str() + dash + 1, nullptr, 10);
        bool ended = true;
        uint64_t start = startTimeOf(r.pid, &ended);
        if (start == 0 || start != r.startTime || ended) {
            dir.remove(name);
            continue;
        }
        // A live process without this host's mark is not listed (its record may be planted), but a check that
        // misfires must not lose the record of one of ours.
        if (!belongsToHost(r.pid)) continue;
        auto rows = TableFile(root_, "processes", name).read();
        if (rows.empty() || rows[0].size() < 2) continue;
        r.image = rows[0][0];
        r.parentPid = std::atoi(rows[0][1].c_str());
        out.push_back(std::move(r));
    }
    // Temporaries of starters killed before their rename.
    dir.sweepTemporaries();
    std::sort(out.begin(), out.end(),
              [](const ProcessRecord& a, const ProcessRecord& b) { return a.startTime < b.startTime; });
    return out;
}

std::optional<ProcessRecord> HostProcesses::find(int pid) const {
    for (auto& r : running())
        if (r.pid == pid) return r;
    return std::nullopt;
}

bool HostProcesses::terminate(const ProcessRecord& r, uint32_t exitCode) const {
    if (!isAlive(r)) return false;
    recordExitCode(r.pid, r.startTime, exitCode);
    return ::kill(r.pid, SIGKILL) == 0;
}

std::optional<uint32_t> HostProcesses::exitCodeOf(int pid, uint64_t startTime) const {
    auto rows = TableFile(root_, "processes", recordName(pid, startTime) + ".exit").read();
    if (rows.empty() || rows[0].empty()) return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(rows[0][0].c_str(), nullptr, 10));
}

void HostProcesses::recordExitCode(int pid, uint64_t startTime, uint32_t exitCode) const {
    // Like the process's record, read only while the machine runs: renamed into place, not flushed.
    TableFile(root_, "processes", recordName(pid, startTime) + ".exit").write({{std::to_string(exitCode)}}, false);
}

void HostProcesses::markIdle(int pid, uint64_t startTime) const {
    vantu::host::UniqueFd fd(records(true).openFile(recordName(pid, startTime) + ".idle", O_WRONLY | O_CREAT, 0644));
}

bool HostProcesses::isIdle(int pid, uint64_t startTime) const {
    struct stat st {};
    return records(false).stat(recordName(pid, startTime) + ".idle", st);
}

void HostProcesses::forget(int pid, uint64_t startTime) const {
    const auto dir = records(false);
    const std::string base = recordName(pid, startTime);
    for (const char* ending : {"", ".idle", ".exit"}) dir.remove(base + ending);
}

}  // namespace vantu::proc
