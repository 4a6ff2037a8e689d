#include "Y4Foundation/Y4CrashReport.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// The local time zone's offset from UTC in seconds, taken outside any fault: the fault path must not call
// localtime_r, whose lock the faulting thread may hold.
std::atomic<long> g_utcOffset{0};
thread_local bool t_inFault = false;
// A report that does not finish within this many seconds ends the process (the faulting thread may hold a lock
// that writing the report needs).
constexpr unsigned kFaultReportSeconds = 10;
// File names hold at most this many bytes.
constexpr size_t kMaxNameBytes = 255;

long currentUtcOffset() {
    time_t now = time(nullptr);
    struct tm t {};
    if (!localtime_r(&now, &t)) return 0;
    return t.tm_gmtoff;
}

// Civil date and time of a UTC instant shifted by an offset, without the C library's time-zone lock.
struct tm civilTime(time_t utc, long offset) {
    long long secs = static_cast<long long>(utc) + offset;
    long long days = secs / 86400, rest = secs % 86400;
    if (rest < 0) rest += 86400, --days;
    // Days since 1970-01-01 to year, month, day (proleptic Gregorian calendar).
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    struct tm t {};
    t.tm_mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.tm_mon = static_cast<int>(mp < 10 ? mp + 2 : mp - 10);
    t.tm_year = static_cast<int>(yoe + era * 400 + (t.tm_mon <= 1 ? 1 : 0) - 1900);
    t.tm_hour = static_cast<int>(rest / 3600);
    t.tm_min = static_cast<int>(rest / 60 % 60);
    t.tm_sec = static_cast<int>(rest % 60);
    return t;
}

struct tm localTimeOf(time_t utc) {
    return civilTime(utc, t_inFault ? g_utcOffset.load() : currentUtcOffset());
}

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
                struct tm t = localTimeOf(st.st_mtime);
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

// Creates a new report file, never opening one that exists or following a link planted at its name; an existing
// name takes the next counter value.
int createReportFile(const std::string& folder, const std::string& stem, int& counter) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string path = folder + "/" + stem + std::to_string(counter) + ".dmz";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
        counter = g_reportCounter.fetch_add(1);
    }
    return -1;
}

// The reason as the file name holds it: shortened, at a whole character, so that the name stays within the limit.
std::u16string reasonForName(const std::u16string& reason, size_t otherBytes) {
    size_t room = otherBytes < kMaxNameBytes ? kMaxNameBytes - otherBytes : 0;
    size_t bytes = 0, end = 0;
    while (end < reason.size()) {
        char16_t c = reason[end];
        bool pair = c >= 0xD800 && c <= 0xDBFF && end + 1 < reason.size() && reason[end + 1] >= 0xDC00 &&
                    reason[end + 1] <= 0xDFFF;
        size_t n = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + n > room) break;
        bytes += n;
        end += pair ? 2 : 1;
    }
    return reason.substr(0, end);
}

void writeFile(int fd, const std::u16string& text) {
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
        t_inFault = true;
        // Should writing the report wait for a lock the faulting code holds, the alarm ends the process.
        struct sigaction alarmAction {};
        alarmAction.sa_handler = SIG_DFL;
        sigemptyset(&alarmAction.sa_mask);
        sigaction(SIGALRM, &alarmAction, nullptr);
        sigset_t alarmSet;
        sigemptyset(&alarmSet);
        sigaddset(&alarmSet, SIGALRM);
        pthread_sigmask(SIG_UNBLOCK, &alarmSet, nullptr);
        alarm(kFaultReportSeconds);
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
        alarm(0);
        t_inFault = false;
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
        struct tm t = localTimeOf(time(nullptr));
        Y4String programName = lastPathComponent(Y4String(program));
        std::u16string cleaned = cleanReason(reason);
        Y4String stamp = Y4String::formatted(u"%04d%02d%02d%02d%02d%02d_", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                             t.tm_hour, t.tm_min, t.tm_sec);
        // Program, two dots, stamp, a counter of up to ten digits and ".dmz".
        size_t otherBytes = narrow(programName.str()).size() + 2 + narrow(stamp.str()).size() + 10 + 4;
        std::u16string shortened = reasonForName(cleaned, otherBytes);
        std::string stem = narrow(programName.str()) + "." + narrow(shortened) + "." + narrow(stamp.str());
        std::u16string text = buildReport(record, program).str();
        text.erase(0, 2);  // the first line's leading CR LF
        // A reason too long for the name is kept whole in the text.
        if (shortened.size() < cleaned.size()) text += u"\r\nReason:  " + std::u16string(reason);
        if (text.size() > kReportUnits - 1) text.resize(kReportUnits - 1);
        int fd = createReportFile(crashReportFolder(), stem, counter);
        if (fd >= 0) writeFile(fd, text);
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
    g_utcOffset.store(currentUtcOffset());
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
