#include "Y4Foundation/Y4CrashReport.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4Utf8.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/SysInfoApi.h"

namespace Zorv {

namespace {

constexpr size_t kReportUnits = 8000;
constexpr int kMaxFrames = 20;

std::atomic<int> g_reportCounter{0};
thread_local int t_guardDepth = 0;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[sizeof(kFaultSignals) / sizeof(kFaultSignals[0])];

// The program's file on this machine: reports lie beside it.
std::string executablePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "program";
    return std::string(buf, static_cast<size_t>(n));
}

std::string narrow(std::u16string_view s) { return y4Utf16ToUtf8(s); }

std::u16string cleanReason(const char16_t* reason) {
    std::u16string r = reason ? reason : u"";
    for (char16_t& c : r) {
        if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
    }
    return r;
}

bool readMemory(uintptr_t address, void* out, size_t size) {
    if (address == 0) return false;
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

struct Module {
    std::string path;
    uintptr_t base = 0;
};

bool findModule(uintptr_t address, Module& module) {
    Dl_info info{};
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fbase) return false;
    module.base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    module.path = info.dli_fname && *info.dli_fname ? info.dli_fname : executablePath();
    if (module.path[0] != '/') {
        char resolved[PATH_MAX];
        if (realpath(module.path.c_str(), resolved)) module.path = resolved;
    }
    return true;
}

using ULL = unsigned long long;

void appendRegisters(Y4String& text, const void* context) {
    if (!context) return;
    const auto* uc = static_cast<const ucontext_t*>(context);
    text.append(u"\r\nRegisters:");
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    auto r = [&](int i) { return static_cast<ULL>(g[i]); };
    text.appendFormat(u"\r\nRAX: %016llX  RBX: %016llX  RCX: %016llX  RDX: %016llX", r(REG_RAX), r(REG_RBX), r(REG_RCX),
                      r(REG_RDX));
    text.appendFormat(u"\r\nRSI: %016llX  RDI: %016llX  RSP: %016llX  RBP: %016llX", r(REG_RSI), r(REG_RDI), r(REG_RSP),
                      r(REG_RBP));
    text.appendFormat(u"\r\nRIP: %016llX  EFlags: %08X", r(REG_RIP), static_cast<uint32_t>(g[REG_EFL]));
#elif defined(__aarch64__)
    text.appendFormat(u"\r\nPC: %016llX  SP: %016llX", static_cast<ULL>(uc->uc_mcontext.pc),
                      static_cast<ULL>(uc->uc_mcontext.sp));
#else
    (void)uc;
#endif
}

void appendCallStack(Y4String& text, const Y4ExceptionRecord* record) {
    text.append(u"\r\nCall Stack:");
    void* frames[64];
    int count = backtrace(frames, 64);
    int first = 0;
    uintptr_t lastBase = 0;
    int printed = 0;
    auto printFrame = [&](uintptr_t address, bool exceptionFrame) {
        Module m;
        if (findModule(address, m)) {
            if (m.base != lastBase) {
                text.appendFormat(u"\r\n%08llX  %s", static_cast<ULL>(m.base), m.path.c_str());
                lastBase = m.base;
            }
            text.appendFormat(u"\r\n  +%08llX", static_cast<ULL>(address - m.base));
            if (exceptionFrame) text.append(u"  Exception Offset");
        } else {
            text.appendFormat(u"\r\n%08llX", static_cast<ULL>(address));
        }
        ++printed;
    };
    if (record && record->address) {
        printFrame(record->address, true);
        // A fault's own frame comes after the signal frames; start after it.
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<uintptr_t>(frames[i]) == record->address) {
                first = i + 1;
                break;
            }
        }
    }
    if (first == 0) first = 2;  // this function and writeCrashReport
    for (int i = first; i < count && printed < kMaxFrames; ++i)
        printFrame(reinterpret_cast<uintptr_t>(frames[i]), false);
}

Y4String buildReport(const Y4ExceptionRecord* record, const std::u16string& program) {
    Y4String text;
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (!GetVersionExW(&version)) {
        version = OSVERSIONINFOEXW{};
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));
    }
    uint32_t build = version.dwBuildNumber;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) build &= 0xFFFF;
    text.appendFormat(u"\r\nWindows:  %d.%d.%d, SP %d.%d, Product Type %d", version.dwMajorVersion,
                      version.dwMinorVersion, build, static_cast<uint32_t>(version.wServicePackMajor),
                      static_cast<uint32_t>(version.wServicePackMinor), static_cast<uint32_t>(version.wProductType));
    text.append(u"\r\nProcess:  ");
    text.append(Y4String(program));
    if (record) {
        Module m;
        if (findModule(record->address, m)) {
            text.appendFormat(u"\r\nModule:  %s", m.path.c_str());
            struct stat st {};
            if (stat(m.path.c_str(), &st) == 0) {
                struct tm t {};
                localtime_r(&st.st_mtime, &t);
                text.appendFormat(u"\r\nDate Modified:  %02d/%02d/%d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
            }
        } else {
            text.appendFormat(u"\r\nException Addr:  %08llX", static_cast<ULL>(record->address));
        }
        text.appendFormat(u"\r\nException Code:  %08X", record->code);
        if (record->code == Y4ExceptionRecord::kAccessViolation && record->parameterCount >= 2) {
            text.appendFormat(u"\r\n%s Address:  %08llX", record->parameters[0] ? "Write" : "Read",
                              static_cast<ULL>(record->parameters[1]));
        }
        text.append(u"\r\nInstruction: ");
        unsigned char bytes[16];
        if (readMemory(record->address, bytes, sizeof(bytes))) {
            for (unsigned char b : bytes) text.appendFormat(u" %02X", static_cast<uint32_t>(b));
        } else {
            text.append(u" ??");
        }
        appendRegisters(text, record->context);
    }
    appendCallStack(text, record);
    return text;
}

void writeFile(const std::string& path, const std::u16string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    bytes.append(2, '\0');
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
}

uint32_t codeOfSignal(int sig, const siginfo_t* info) {
    switch (sig) {
        case SIGSEGV:
            return Y4ExceptionRecord::kAccessViolation;
        case SIGBUS:
            return Y4ExceptionRecord::kDatatypeMisalignment;
        case SIGILL:
            return Y4ExceptionRecord::kIllegalInstruction;
        case SIGFPE:
            return info->si_code == FPE_INTDIV ? Y4ExceptionRecord::kIntegerDivideByZero
                                               : Y4ExceptionRecord::kFloatInvalidOperation;
        default:
            return 0;
    }
}

void faultHandler(int sig, siginfo_t* info, void* context) {
    if (t_guardDepth > 0) {
        t_guardDepth = 0;
        Y4ExceptionRecord record;
        record.code = codeOfSignal(sig, info);
        record.context = context;
        const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
        record.address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
        record.address = static_cast<uintptr_t>(uc->uc_mcontext.pc);
        bool write = false;
#else
        (void)uc;
        bool write = false;
#endif
        if (sig == SIGSEGV) {
            record.parameterCount = 2;
            record.parameters[0] = write ? 1 : 0;
            record.parameters[1] = reinterpret_cast<uintptr_t>(info->si_addr);
        }
        crashReportFilter(&record);
    }
    // On to the handling that was there before: the faulting instruction runs again under it.
    for (size_t i = 0; i < sizeof(kFaultSignals) / sizeof(kFaultSignals[0]); ++i) {
        if (kFaultSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    }
    if (info->si_code <= 0) raise(sig);
}

void installFaultHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now rather than inside a fault
        for (size_t i = 0; i < sizeof(kFaultSignals) / sizeof(kFaultSignals[0]); ++i) {
            struct sigaction action {};
            action.sa_sigaction = faultHandler;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(kFaultSignals[i], &action, &g_previous[i]);
        }
    });
}

// A signal stack for the guarded threads that have none, so that a stack overflow still gets its report.
class SignalStack {
public:
    SignalStack() {
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
        _memory = std::make_unique<char[]>(kSize);
        stack_t stack{};
        stack.ss_sp = _memory.get();
        stack.ss_size = kSize;
        if (sigaltstack(&stack, nullptr) != 0) _memory.reset();
    }
    ~SignalStack() {
        if (!_memory) return;
        stack_t stack{};
        stack.ss_flags = SS_DISABLE;
        sigaltstack(&stack, nullptr);
    }

private:
    static constexpr size_t kSize = 256 * 1024;
    std::unique_ptr<char[]> _memory;
};

}  // namespace

std::string crashReportFolder() {
    const char* dir = std::getenv("VANTU_CRASH_DIR");
    if (dir && *dir) {
        std::string d = dir;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    std::string exe = executablePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

std::u16string crashReportProgramPath() {
    char16_t buf[260];
    DWORD n = GetModuleFileNameW(nullptr, buf, 260);
    if (n == 0) return u"program";
    return std::u16string(buf, n >= 260 ? 259 : n);
}

int writeCrashReport(const Y4ExceptionRecord* record, const char16_t* reason) {
    try {
        std::u16string program = crashReportProgramPath();
        int counter = g_reportCounter.fetch_add(1);
        time_t now = time(nullptr);
        struct tm t {};
        localtime_r(&now, &t);
        Y4String programName = lastPathComponent(Y4String(program));
        Y4String cleaned(cleanReason(reason));
        Y4String base =
            Y4String::formatted(u"%@.%@.%04d%02d%02d%02d%02d%02d_%d", programName, cleaned, t.tm_year + 1900,
                                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, counter);
        std::u16string text = buildReport(record, program).str();
        text.erase(0, 2);  // the first line's leading CR LF
        if (text.size() > kReportUnits - 1) text.resize(kReportUnits - 1);
        writeFile(crashReportFolder() + "/" + narrow(base.str()) + ".dmz", text);
    } catch (...) {
    }
    return 1;
}

int crashReportFilter(const Y4ExceptionRecord* record) {
    writeCrashReport(record, u"Y4Thread");
    return 0;  // continue the search
}

void invokeWithCrashReport(Y4Object* object, Y4Object::Method method) {
    installFaultHandlers();
    static thread_local SignalStack signalStack;
    struct Depth {
        Depth() { ++t_guardDepth; }
        ~Depth() {
            if (t_guardDepth > 0) --t_guardDepth;
        }
    } depth;
    try {
        (object->*method)();
    } catch (...) {
        Y4ExceptionRecord record;
        record.code = Y4ExceptionRecord::kCppException;
        crashReportFilter(&record);
        throw;
    }
}

}  // namespace Zorv
