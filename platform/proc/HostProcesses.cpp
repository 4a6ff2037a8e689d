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
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/Host.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/ProgramFile.h"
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
    sigset_t mask;         // the starter's thread's, which the program gets
    bool handlersDefault;  // the kernel gave the child every handler's default already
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

// The kernel's form of a signal action (handler, flags, restorer, mask).
struct KernelAction {
    unsigned long handler, flags, restorer, mask[1];
};

// The starter's handlers are its own code, which must never run on the child while it shares the starter's memory:
// every handled signal goes back to its default before the child's mask is lifted (an exec would do the same), and an
// ignored one stays ignored. One pass over the child's own copy of the table, which no thread of the starter changes.
__attribute__((no_sanitize("address", "thread", "undefined"))) void childDefaultHandlers(const ChildStart& c) {
    static_assert(sizeof(KernelAction::mask) == kSigsetSize);
    for (long sig = 1; sig < _NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        const KernelAction byDefault{};
        KernelAction before{};
        if (c.sys(SYS_rt_sigaction, sig, &byDefault, &before, kSigsetSize) == 0 &&
            before.handler == reinterpret_cast<unsigned long>(SIG_IGN))
            c.sys(SYS_rt_sigaction, sig, &before, nullptr, kSigsetSize);
    }
}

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
        if (!c.handlersDefault) childDefaultHandlers(c);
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

// The child's start, as clone3 takes it; its first eight fields.
struct CloneArgs {
    uint64_t flags, pidfd, childTid, parentTid, exitSignal, stack, stackSize, tls;
};
constexpr uint64_t kCloneClearSighand = 0x100000000ULL;

// Starts the child on its stack with every handler of this process back at its default and ignored signals kept
// (CLONE_CLEAR_SIGHAND), which spares it a pass over the signal table. The child runs start(arg) and ends with its
// result. Returns the child's pid, or -1 and errno; ENOSYS where this form of start is not offered.
__attribute__((noinline, no_sanitize("address", "thread", "undefined"))) pid_t cloneClearingHandlers(
    int (*start)(void*), void* arg, void* stack, size_t stackSize) {
#if defined(__x86_64__) && defined(SYS_clone3)
    CloneArgs args{};
    args.flags = CLONE_VM | kCloneClearSighand;
    args.exitSignal = SIGCHLD;
    args.stack = reinterpret_cast<uint64_t>(stack);
    args.stackSize = stackSize;
    // The child returns from the system call on its own stack, where nothing of this frame exists: it only calls
    // start with arg (kept in registers the call preserves) and ends.
    register int (*startIn)(void*) asm("r12") = start;
    register void* argIn asm("r13") = arg;
    long result;
    asm volatile(
        "syscall\n\t"
        "test %%rax, %%rax\n\t"
        "jnz 1f\n\t"
        "xor %%ebp, %%ebp\n\t"
        "mov %%r13, %%rdi\n\t"
        "call *%%r12\n\t"
        "mov %%eax, %%edi\n\t"
        "mov %[exitGroup], %%eax\n\t"
        "syscall\n\t"
        "hlt\n\t"
        "1:\n\t"
        : "=a"(result)
        : "a"(long(SYS_clone3)), "D"(&args), "S"(sizeof args), "r"(startIn), "r"(argIn), [exitGroup] "i"(SYS_exit_group)
        : "rcx", "r11", "memory");
    if (result >= 0) return static_cast<pid_t>(result);
    errno = static_cast<int>(-result);
    return -1;
#else
    (void)start;
    (void)arg;
    (void)stack;
    (void)stackSize;
    errno = ENOSYS;
    return -1;
#endif
}

// What a process's environment shows of a host's mark.
enum class Environment { Unreadable, Empty, Marked, Foreign };

Environment environmentOf(int pid, std::string mark) {
    mark.push_back('\0');
    // The environment the process was started with; unreadable (another user's) counts as not ours.
    vantu::host::UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return Environment::Unreadable;
    std::string environment;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd.get(), buf, sizeof buf)) > 0 && environment.size() < (1u << 20))
        environment.append(buf, static_cast<size_t>(n));
    if (n < 0) return Environment::Unreadable;
    if (environment.empty()) return Environment::Empty;
    return environment.starts_with(mark) || environment.find("\0" + mark) != std::string::npos ? Environment::Marked
                                                                                               : Environment::Foreign;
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

namespace {

// The stack a started child runs on until its program does (below a guard page), kept by the starting thread for
// its next start. Only one child at a time uses it: a start returns once its child has left this memory. Mapping it
// anew and unmapping it for every start cost a flush of the mapping on every processor the child ran on.
class ChildStack {
public:
    ~ChildStack() {
        if (base_ != MAP_FAILED) ::munmap(base_, size_);
    }
    // The stack, mapped on the thread's first start; MAP_FAILED (and errno) when it cannot be.
    void* get(size_t& size) {
        if (base_ == MAP_FAILED) {
            const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
            const size_t bytes = page + 64 * 1024;
            void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
            if (base == MAP_FAILED) return MAP_FAILED;
            if (::mprotect(base, page, PROT_NONE) != 0) {
                const int error = errno;
                ::munmap(base, bytes);
                errno = error;
                return MAP_FAILED;
            }
            base_ = base;
            size_ = bytes;
        }
        size = size_;
        return base_;
    }

private:
    void* base_ = MAP_FAILED;
    size_t size_ = 0;
};

ChildStack& childStackOfThisThread() {
    thread_local ChildStack stack;
    return stack;
}

}  // namespace

// One start, as its named steps: what the file is and which bytes run, what the child gets, the child itself, its
// record, and the moment it can be seen as the host's. The members own what a step opened until the start ends.
class HostProcesses::Spawn {
public:
    Spawn(const HostProcesses& procs, const SpawnRequest& req) : procs_(procs), req_(req) {}
    ~Spawn() = default;
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    uint32_t run(int& pid, uint64_t& startTime) {
        uint32_t error = checkFiles();
        if (error == 0) error = chooseProgram();
        if (error == 0) {
            buildArguments();
            buildEnvironment();
            chooseUser();
            error = openChannels();
        }
        if (error == 0) error = startChild();
        if (error == 0) error = recordAndRelease();
        if (error != 0) return error;
        terminal_.started(child_);
        waitUntilSeenAsHosts();
        pid = child_;
        startTime = start_;
        return 0;
    }

private:
    // The program file, its folder and the host, before anything is opened.
    uint32_t checkFiles() {
        std::error_code ec;
        auto status = fs::status(req_.file, ec);
        if (!fs::exists(status)) return fs::is_directory(req_.file.parent_path(), ec) ? kFileNotFound : kPathNotFound;
        // Only a regular file is a program (a FIFO or device is never opened for its head).
        if (!fs::is_regular_file(status)) return kAccessDenied;
        if (!req_.folder.empty() && !fs::is_directory(req_.folder, ec)) return kDirectory;
        host_ = hostFolderOf(procs_.root_);
        return host_ ? 0 : kPathNotFound;
    }

    // Which bytes run: a native program's sealed copy (its digest taken from the copy), the host's stand-in the same
    // way, or the stand-in named by VANTU_STANDIN by its path.
    uint32_t chooseProgram() {
        exe_ = req_.file;
        vantu::host::UniqueFd file = openProgram(*host_, req_.file);
        if (!file.valid()) return errno == ENOENT ? kFileNotFound : kAccessDenied;
        const std::string head = readHead(file.get());
        script_ = head.starts_with("#!");
        const NativePrograms native(procs_.root_);
        if (NativePrograms::isNativeHead(head)) {
            // Only the project's own programs run natively; any other file a package brought is no Windows program.
            sealed_ = native.sealedCopyOf(file.get());
            return sealed_ ? 0 : kBadExeFormat;
        }
        if (head.rfind("VANTU-STANDIN", 0) != 0) return kBadExeFormat;
        const char* standin = std::getenv("VANTU_STANDIN");
        exe_ = !req_.standin.empty() ? req_.standin : standin && *standin ? fs::path(standin) : fs::path();
        std::error_code ec;
        if (exe_.empty() || !fs::exists(exe_, ec)) return kFileNotFound;
        script_ = false;
        // The host's own copy of the stand-in is a file of its drives like any other.
        if (req_.standin.empty()) return 0;
        file = openProgram(*host_, exe_);
        if (!file.valid()) return kFileNotFound;
        sealed_ = native.sealedCopyOf(file.get());
        return sealed_ ? 0 : kBadExeFormat;
    }

    void buildArguments() {
        args_ = req_.argv;
        if (args_.empty()) args_.emplace_back();
        args_[0] = req_.file.string();
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
    }

    void buildEnvironment() {
        for (char** e = environ; e && *e; ++e) {
            std::string entry(*e);
            std::string key = entry.substr(0, entry.find('='));
            bool overridden = key == "VANTU_HOST_ID" || key == "VANTU_NATIVE_KEY" ||
                              key == vantu::host::kProgramFileVariable || key == kTerminalChannelVariable;
            for (const auto& kv : req_.env) overridden = overridden || kv.first == key;
            if (!overridden) env_.push_back(std::move(entry));
        }
        if (terminal_.fd() >= 0) env_.push_back(terminal_.variable());
        for (const auto& kv : req_.env) env_.push_back(kv.first + "=" + kv.second);
        // The mark that proves the process (and what it starts) belongs to this host before it is ever signalled.
        std::string mark = markOf(procs_.root_);
        if (!mark.empty()) env_.push_back(mark);
        // What this session's processes recognised as the host's programs stays known to the programs it starts.
        env_.push_back(NativePrograms::sessionEnvironment());
        // A program run from its sealed copy finds its own file (and folder) through this, not /proc/self/exe.
        env_.push_back(std::string(vantu::host::kProgramFileVariable) + "=" + exe_.string());
        for (auto& e : env_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }

    // Medium integrity: as the invoking user when the starter runs as root under sudo.
    void chooseUser() {
        if (!req_.dropToInvokingUser || ::geteuid() != 0) return;
        const char* su = std::getenv("SUDO_UID");
        const char* sg = std::getenv("SUDO_GID");
        if (!su || !*su) return;
        drop_ = true;
        uid_ = static_cast<uid_t>(std::strtoul(su, nullptr, 10));
        gid_ = sg && *sg ? static_cast<gid_t>(std::strtoul(sg, nullptr, 10)) : static_cast<gid_t>(uid_);
    }

    // The child's console, its two pipes and its stack.
    uint32_t openChannels() {
        folder_ = req_.folder.string();
        exePath_ = exe_.string();
        // A started program has no console of the starter's: its output goes to the host's console log.
        output_.reset(vantu::host::HostDir::open(procs_.root_.string(), "log", true)
                          .openFile("console.log", O_WRONLY | O_CREAT | O_APPEND, 0644));
        input_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        int report[2] = {-1, -1}, go[2] = {-1, -1};
        if (::pipe2(report, O_CLOEXEC) != 0) return errorOfErrno(errno);
        report_.reset(report[0]);
        reportOther_.reset(report[1]);
        if (::pipe2(go, O_CLOEXEC) != 0) return errorOfErrno(errno);
        go_.reset(go[1]);
        goOther_.reset(go[0]);
        stack_ = childStackOfThisThread().get(stackSize_);
        if (stack_ == MAP_FAILED) return errorOfErrno(errno);
        return 0;
    }

    // The child, sharing this memory until its program runs; it waits for the word that its record is written.
    uint32_t startChild() {
        ChildStart& c = childStart_;
        c.sys = &::syscall;
        c.fexecve = &::fexecve;
        c.execve = &::execve;
        c.error = &errno;
        c.go = goOther_.get();
        c.goOther = go_.get();
        c.report = reportOther_.get();
        c.input = input_.get();
        c.output = output_.get();
        c.program = sealed_ ? sealed_->fd() : -1;
        c.terminal = terminal_.fd();
        c.script = script_;
        c.folder = folder_.c_str();
        c.exePath = exePath_.c_str();
        c.argv = argv_.data();
        c.envp = envp_.data();
        c.drop = drop_;
        c.uid = uid_;
        c.gid = gid_;
        c.openMax = ::sysconf(_SC_OPEN_MAX);
        // The child starts with every signal blocked: no handler of this process runs on it.
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &c.mask);
        c.handlersDefault = true;
        child_ = cloneClearingHandlers(childMain, &c, stack_, stackSize_);
        // A kernel (or a filter) without that start: the child resets the handlers itself.
        if (child_ < 0 && (errno == ENOSYS || errno == EINVAL || errno == EPERM)) {
            c.handlersDefault = false;
            child_ = ::clone(childMain, static_cast<char*>(stack_) + stackSize_, CLONE_VM | SIGCHLD, &c);
        }
        const int cloneError = errno;
        ::pthread_sigmask(SIG_SETMASK, &c.mask, nullptr);
        if (child_ < 0) return errorOfErrno(cloneError);
        reportOther_.reset();
        goOther_.reset();
        output_.reset();
        input_.reset();
        // Read once: the record's name, the wait below and the caller all use it.
        start_ = startTimeOf(child_);
        return 0;
    }

    // Writes the record, then lets the child run its program (or end, when no record could be written) and waits
    // until it has left this memory.
    uint32_t recordAndRelease() {
        const std::string record = recordName(child_, start_);
        // Records of processes are read by the host's processes while they run, never after a restart of the machine
        // (no process survives it, and a stale record is dropped by its start time): a rename suffices, no flush.
        const bool recorded =
            start_ != 0 &&
            TableFile(procs_.root_, "processes", record).write({{req_.image, std::to_string(::getpid())}}, false);
        // From the word on the child runs and sets this thread's errno: the thread waits, with its signals blocked (no
        // handler of its runs meanwhile), until the child has left this memory (its program runs) or reported.
        sigset_t all, mine;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &mine);
        if (recorded) {
            const char word = 1;
            ssize_t sent = ::write(go_.get(), &word, 1);
            (void)sent;
        }
        go_.reset();
        int childError = 0;
        ssize_t n;
        do {
            n = ::read(report_.get(), &childError, sizeof childError);
        } while (n < 0 && errno == EINTR);
        report_.reset();
        const bool failed = !recorded || n == static_cast<ssize_t>(sizeof childError);
        if (failed) {
            // A child that reported still runs on its stack until it ends.
            int st;
            while (::waitpid(child_, &st, 0) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &mine, nullptr);
        if (!failed) return 0;
        if (!recorded) return kAccessDenied;
        procs_.records(false).remove(record);
        return childError == -1 ? kDirectory : errorOfErrno(childError);
    }

    // The pipe closes while the new program is still being loaded, before its environment (and so the host's mark)
    // can be read: the caller is answered once the program can be seen as the host's. The child is this process's
    // and not yet waited for, so its pid cannot be reused meanwhile: its end is asked of the kernel, not of /proc.
    void waitUntilSeenAsHosts() const {
        const std::string mark = markOf(procs_.root_);
        if (mark.empty()) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int attempt = 0;; ++attempt) {
            if (environmentOf(child_, mark) != Environment::Empty) return;
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                return;
            if (std::chrono::steady_clock::now() >= deadline) return;
            // The loader takes microseconds: yield a few times before sleeping.
            if (attempt < 8)
                ::sched_yield();
            else
                ::usleep(200);
        }
    }

    const HostProcesses& procs_;
    const SpawnRequest& req_;
    std::shared_ptr<const vantu::host::HostFolder> host_;
    fs::path exe_;
    std::shared_ptr<const SealedProgram> sealed_;  // none: exe_ runs by its path
    // The program's own channel to the terminal this process lends, if it lends one; never an inherited one.
    TerminalChannelEnd terminal_;
    bool script_ = false;
    std::vector<std::string> args_, env_;
    std::vector<char*> argv_, envp_;
    bool drop_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string folder_, exePath_;
    vantu::host::UniqueFd output_, input_;
    // report: the child's exec error back to the starter; go: the starter's word that the record is written.
    vantu::host::UniqueFd report_, reportOther_, go_, goOther_;
    void* stack_ = MAP_FAILED;
    size_t stackSize_ = 0;
    ChildStart childStart_{};
    pid_t child_ = -1;
    uint64_t start_ = 0;
};

uint32_t HostProcesses::spawn(const SpawnRequest& req, int& pid, uint64_t* startTime) const {
    pid = 0;
    uint64_t start = 0;
    const uint32_t error = Spawn(*this, req).run(pid, start);
    if (startTime) *startTime = start;
    return error;
}

bool HostProcesses::isAlive(const ProcessRecord& r) const {
    bool ended = true;
    uint64_t start = startTimeOf(r.pid, &ended);
    // A record is a file anyone in the host can plant: the process itself must carry this host's mark.
    return start != 0 && start == r.startTime && !ended && belongsToHost(r.pid);
}

bool HostProcesses::belongsToHost(int pid) const {
    const std::string mark = markOf(root_);
    if (mark.empty() || pid <= 0) return false;
    // While a process is in execve (a script's interpreter starting its program) its new environment is not set
    // up yet and reads as empty for a moment: read again before calling it foreign.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const Environment seen = environmentOf(pid, mark);
        if (seen != Environment::Empty) return seen == Environment::Marked;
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
