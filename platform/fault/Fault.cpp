// Processor faults on Linux: signal handlers on an alternate stack, an alarm as the time limit, the C library's
// backtrace and the loader's dladdr, process_vm_readv for memory that may be unmapped.

#include "platform/fault/Fault.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace vantu::fault {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Parallel to kFaultSignals: entry i holds the handling that was in place for kFaultSignals[i]
// before installation.
struct sigaction g_previous[std::size(kFaultSignals)];
FaultHandler g_handler = nullptr;

// Copies as much of `from` as fits and always ends it with a NUL when there is room for one; with
// size 10 and a 20-character source, 9 characters are kept.
void copyInto(char* to, size_t size, const char* from) {
    if (size == 0) return;
    const size_t n = std::min(std::strlen(from), size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

FaultKind kindOf(int sig, const siginfo_t* info) {
    switch (sig) {
        case SIGBUS:
            return FaultKind::misalignment;
        case SIGILL:
            return FaultKind::illegalInstruction;
        case SIGFPE:
            // Only FPE_INTDIV counts as integer division by zero; every other SIGFPE code, integer
            // overflow included, is reported as floatingPoint.
            return info->si_code == FPE_INTDIV ? FaultKind::integerDivideByZero : FaultKind::floatingPoint;
        default:
            // SIGSEGV, the one remaining signal of kFaultSignals.
            return FaultKind::accessViolation;
    }
}

void signalHandler(int sig, siginfo_t* info, void* context) {
    Fault fault;
    fault.kind = kindOf(sig, info);
    fault.context = context;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    fault.address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    // Bit 1 of the x86 page-fault error code is set for write accesses.
    fault.write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    fault.address = static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
#endif
    // Only SIGSEGV is given an accessed address, taken from si_addr.
    if (sig == SIGSEGV) {
        fault.hasAccess = true;
        fault.accessAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    }
    g_handler(fault);
    // On to the handling that was there before: the faulting instruction runs again under it.
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
        if (kFaultSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    }
    // A signal sent by a process (si_code at or below zero) has no instruction to run again, so it
    // is raised once more to reach the restored handling.
    if (info->si_code <= 0) raise(sig);
}

}  // namespace

void installFaultHandler(FaultHandler handler) {
    static std::once_flag once;
    std::call_once(once, [handler] {
        g_handler = handler;
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now rather than inside a fault
        for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
            struct sigaction action {};
            action.sa_sigaction = signalHandler;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            // Saves each previous action in g_previous so that signalHandler can restore it.
            sigaction(kFaultSignals[i], &action, &g_previous[i]);
        }
    });
}

namespace {
constexpr size_t kFaultStackSize = 256 * 1024;
}

ThreadFaultStack::ThreadFaultStack() {
    stack_t current{};
    // A thread that already has an alternate stack keeps it; memory_ then stays null and the
    // destructor leaves that stack alone.
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    memory_ = new char[kFaultStackSize];
    stack_t stack{};
    stack.ss_sp = memory_;
    stack.ss_size = kFaultStackSize;
    // When the stack cannot be set, the memory is freed and memory_ is null again, so the
    // destructor does nothing.
    if (sigaltstack(&stack, nullptr) != 0) {
        delete[] memory_;
        memory_ = nullptr;
    }
}

ThreadFaultStack::~ThreadFaultStack() {
    if (!memory_) return;
    stack_t stack{};
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    delete[] memory_;
}

void armFaultDeadline(unsigned seconds) {
    struct sigaction alarmAction {};
    alarmAction.sa_handler = SIG_DFL;
    sigemptyset(&alarmAction.sa_mask);
    // SIGALRM goes back to its default action, which ends the process, and is unblocked on this
    // thread so that the alarm can be delivered.
    sigaction(SIGALRM, &alarmAction, nullptr);
    sigset_t alarmSet;
    sigemptyset(&alarmSet);
    sigaddset(&alarmSet, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmSet, nullptr);
    alarm(seconds);
}

void disarmFaultDeadline() { alarm(0); }

__attribute__((noinline)) int captureStack(void** frames, int capacity) {
    constexpr int kMost = 128;
    void* all[kMost + 1];
    // Asks for one frame more than wanted to make up for the frame dropped below; with capacity 10
    // up to 11 are taken and 10 are copied. Capacities above 128 are cut to 128.
    const int n = backtrace(all, std::min(capacity, kMost) + 1);
    // Without this function's own frame.
    const int count = std::max(n - 1, 0);
    std::copy_n(all + 1, count, frames);
    return count;
}

bool readMemory(uintptr_t address, void* out, size_t size) {
    if (address == 0) return false;
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    // process_vm_readv reports an unreadable range as an error instead of faulting; a partial read
    // also counts as failure.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool executablePath(char* path, size_t pathSize) {
    if (pathSize == 0) return false;
    // readlink writes no terminator, so one byte is kept free for it; a longer path comes back
    // cut.
    ssize_t n = readlink("/proc/self/exe", path, pathSize - 1);
    if (n <= 0) return false;
    path[n] = 0;
    // A program of a host runs from a sealed in-memory copy; its starter names the file it came from.
    const char* named = getenv("VANTU_EXE");
    // The prefix "/memfd:" is seven characters long.
    if (strncmp(path, "/memfd:", 7) == 0 && named && *named) copyInto(path, pathSize, named);
    return true;
}

bool moduleOf(uintptr_t address, char* path, size_t pathSize, uintptr_t& base) {
    Dl_info info{};
    // A null dli_fbase means no loaded module holds the address.
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fbase) return false;
    base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    // The loader names the main program by its command line or not at all.
    if (info.dli_fname && info.dli_fname[0] == '/')
        copyInto(path, pathSize, info.dli_fname);
    else if (!executablePath(path, pathSize) && pathSize > 0)
        path[0] = 0;
    return true;
}

size_t registersOf(const void* context, Register* out, size_t capacity) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
    size_t n = 0;
    auto put = [&](const char* name, uint64_t value, int digits, bool startsRow) {
        if (n < capacity) out[n++] = Register{name, value, digits, startsRow};
    };
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    const std::pair<const char*, int> rows[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX},
                                                {"RDX", REG_RDX}, {"RSI", REG_RSI}, {"RDI", REG_RDI},
                                                {"RSP", REG_RSP}, {"RBP", REG_RBP}, {"RIP", REG_RIP}};
    for (size_t i = 0; i < std::size(rows); ++i)
        put(rows[i].first, static_cast<uint64_t>(g[rows[i].second]), 16, i % 4 == 0);
    // The flags are shown as 32 bits, 8 hex digits.
    put("EFlags", static_cast<uint32_t>(g[REG_EFL]), 8, false);
#elif defined(__aarch64__)
    put("PC", uc->uc_mcontext.pc, 16, true);
    put("SP", uc->uc_mcontext.sp, 16, false);
#else
    (void)uc;
    (void)put;
#endif
    return n;
}

long utcOffset(time_t instant) {
    struct tm t {};
    if (!localtime_r(&instant, &t)) return 0;
    // tm_gmtoff is in seconds east of UTC; 0 is returned when the conversion fails.
    return t.tm_gmtoff;
}

bool modificationTime(const char* path, time_t& when) {
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    when = st.st_mtime;
    return true;
}

NewFile::~NewFile() {
    if (fd_ >= 0) close(fd_);
}

NewFile::Result NewFile::create(const char* path) {
    // Calling create again closes the file that was opened before.
    if (fd_ >= 0) close(fd_);
    fd_ = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0) return Result::created;
    // fd_ stays -1 on either failure, so a later write returns false at once.
    return errno == EEXIST ? Result::exists : Result::failed;
}

bool NewFile::write(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (fd_ >= 0 && size > 0) {
        ssize_t n = ::write(fd_, p, size);
        // A write cut short by a signal is repeated; a write of zero bytes or any other error
        // closes the file, and every later write then fails.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        p += n, size -= static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

}  // namespace vantu::fault
