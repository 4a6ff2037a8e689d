#include "Y4Foundation/Y4CrashReport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4Utf8.h"
#include "platform/fault/Fault.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/SysInfoApi.h"
#include "platform/win/ThreadApi.h"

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

long currentUtcOffset() { return vantu::fault::utcOffset(time(nullptr)); }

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

// The program's file on this machine: reports lie beside it.
std::string executablePath() {
    char buf[vantu::fault::kMaxPath];
    return vantu::fault::executablePath(buf, sizeof buf) ? std::string(buf) : std::string("program");
}

// A zero-terminated copy that cuts what does not fit.
template <size_t N>
void copyInto(char (&to)[N], std::string_view from) {
    const size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// What a report needs that only allocating calls can learn, learned before any fault: a report written while a
// fault interrupted the allocator or a lock holder must get by with this and the stack.
struct ReportInputs {
    OSVERSIONINFOEXW version{};
    char16_t program[260] = {};  // the program's Windows path
    size_t programLength = 0;
    char programName[kMaxNameBytes + 1] = {};  // its last component, UTF-8
    char folder[vantu::fault::kMaxPath] = {};
};

void learnInputs(ReportInputs& in) {
    in.version = OSVERSIONINFOEXW{};
    in.version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&in.version))) {
        in.version = OSVERSIONINFOEXW{};
        in.version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&in.version));
    }
    const std::u16string program = crashReportProgramPath();
    in.programLength = std::min(program.size(), std::size(in.program) - 1);
    program.copy(in.program, in.programLength);
    in.program[in.programLength] = 0;
    copyInto(in.programName, y4Utf16ToUtf8(lastPathComponent(Y4String(program)).str()));
    copyInto(in.folder, crashReportFolder());
}

// Writes value in `base` (upper-case letters), at least `digits` of them, so that they end just before `end`;
// returns where they start.
template <class Char>
Char* digitsBefore(Char* end, uint64_t value, unsigned base, int digits) {
    Char* p = end;
    do {
        *--p = static_cast<Char>("0123456789ABCDEF"[value % base]);
        value /= base;
    } while (value != 0 || end - p < digits);
    return p;
}

// The text of a report, built in place and cut at its limit.
class ReportText {
public:
    void append(std::u16string_view s) {
        const size_t n = std::min(s.size(), kReportUnits - 1 - _size);
        std::copy_n(s.data(), n, _units + _size);
        _size += n;
    }
    // UTF-8 text, such as a file path, read as a %s conversion reads it: nothing when it is damaged.
    void appendUtf8(std::string_view s) {
        if (y4DecodeUtf8(s, [](char16_t) {}) == Y4Utf8Result::error) return;
        y4DecodeUtf8(s, [this](char16_t unit) {
            if (_size < kReportUnits - 1) _units[_size++] = unit;
        });
    }
    void appendAscii(const char* s) {
        while (*s && _size < kReportUnits - 1) _units[_size++] = static_cast<char16_t>(*s++);
    }
    // Upper-case hexadecimal, at least `digits` of them.
    void appendHex(uint64_t value, int digits) { appendDigits(value, 16, digits); }
    // Decimal, zero-padded to at least `digits`.
    void appendDecimal(uint64_t value, int digits = 1) { appendDigits(value, 10, digits); }
    std::u16string_view view() const { return {_units, _size}; }
    void clear() { _size = 0; }

private:
    void appendDigits(uint64_t value, unsigned base, int digits) {
        char16_t units[64];
        const char16_t* first = digitsBefore(std::end(units), value, base, digits);
        append(std::u16string_view(first, static_cast<size_t>(std::end(units) - first)));
    }

    char16_t _units[kReportUnits];
    size_t _size = 0;
};

struct Module {
    char path[vantu::fault::kMaxPath];
    uintptr_t base = 0;
};

bool findModule(uintptr_t address, Module& module) {
    return vantu::fault::moduleOf(address, module.path, sizeof module.path, module.base);
}

void appendRegisters(ReportText& text, const void* context) {
    if (!context) return;
    text.append(u"\r\nRegisters:");
    vantu::fault::Register registers[32];
    const size_t count = vantu::fault::registersOf(context, registers, std::size(registers));
    for (size_t i = 0; i < count; ++i) {
        text.append(registers[i].startsRow ? u"\r\n" : u"  ");
        text.appendAscii(registers[i].name);
        text.append(u": ");
        text.appendHex(registers[i].value, registers[i].hexDigits);
    }
}

// The stack as the report's writer found it: the first frame is the writer's own.
struct Frames {
    void* at[64];
    int count = 0;
};

void appendCallStack(ReportText& text, const Frames& stack, const Y4ExceptionRecord* record) {
    text.append(u"\r\nCall Stack:");
    void* const* frames = stack.at;
    const int count = stack.count;
    int first = 0;
    uintptr_t lastBase = 0;
    int printed = 0;
    auto printFrame = [&](uintptr_t address, bool exceptionFrame) {
        Module m;
        if (findModule(address, m)) {
            if (m.base != lastBase) {
                text.append(u"\r\n");
                text.appendHex(m.base, 8);
                text.append(u"  ");
                text.appendUtf8(m.path);
                lastBase = m.base;
            }
            text.append(u"\r\n  +");
            text.appendHex(address - m.base, 8);
            if (exceptionFrame) text.append(u"  Exception Offset");
        } else {
            text.append(u"\r\n");
            text.appendHex(address, 8);
        }
        ++printed;
    };
    if (record && record->address) {
        printFrame(record->address, true);
        // A fault's own frame comes after the fault handler's frames; start after it.
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<uintptr_t>(frames[i]) == record->address) {
                first = i + 1;
                break;
            }
        }
    }
    if (first == 0) first = 1;  // after the writer's own frame
    for (int i = first; i < count && printed < kMaxFrames; ++i)
        printFrame(reinterpret_cast<uintptr_t>(frames[i]), false);
}

void buildReport(ReportText& text, const Frames& stack, const Y4ExceptionRecord* record, const ReportInputs& in) {
    const OSVERSIONINFOEXW& version = in.version;
    uint32_t build = version.dwBuildNumber;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) build &= 0xFFFF;
    text.append(u"Windows:  ");
    text.appendDecimal(version.dwMajorVersion);
    text.append(u".");
    text.appendDecimal(version.dwMinorVersion);
    text.append(u".");
    text.appendDecimal(build);
    text.append(u", SP ");
    text.appendDecimal(version.wServicePackMajor);
    text.append(u".");
    text.appendDecimal(version.wServicePackMinor);
    text.append(u", Product Type ");
    text.appendDecimal(version.wProductType);
    text.append(u"\r\nProcess:  ");
    text.append(std::u16string_view(in.program, in.programLength));
    if (record) {
        Module m;
        if (findModule(record->address, m)) {
            text.append(u"\r\nModule:  ");
            text.appendUtf8(m.path);
            time_t modified = 0;
            if (vantu::fault::modificationTime(m.path, modified)) {
                struct tm t = localTimeOf(modified);
                text.append(u"\r\nDate Modified:  ");
                text.appendDecimal(t.tm_mon + 1, 2);
                text.append(u"/");
                text.appendDecimal(t.tm_mday, 2);
                text.append(u"/");
                text.appendDecimal(t.tm_year + 1900);
            }
        } else {
            text.append(u"\r\nException Addr:  ");
            text.appendHex(record->address, 8);
        }
        text.append(u"\r\nException Code:  ");
        text.appendHex(record->code, 8);
        if (record->code == Y4ExceptionRecord::kAccessViolation && record->parameterCount >= 2) {
            text.append(record->parameters[0] ? u"\r\nWrite Address:  " : u"\r\nRead Address:  ");
            text.appendHex(record->parameters[1], 8);
        }
        text.append(u"\r\nInstruction: ");
        unsigned char bytes[16];
        if (vantu::fault::readMemory(record->address, bytes, sizeof(bytes))) {
            for (unsigned char b : bytes) {
                text.append(u" ");
                text.appendHex(b, 2);
            }
        } else {
            text.append(u" ??");
        }
        appendRegisters(text, record->context);
    }
    appendCallStack(text, stack, record);
}

// The reason as a file name holds it, in the system's 8-bit form: characters a name cannot hold become '_', and it
// is cut at a whole character so that the name stays within the limit. Returns the bytes written; `whole` tells
// whether all of the reason fitted.
size_t reasonForName(std::u16string_view reason, size_t otherBytes, char* out, bool& whole) {
    const size_t room = otherBytes < kMaxNameBytes ? kMaxNameBytes - otherBytes : 0;
    size_t bytes = 0, end = 0;
    while (end < reason.size()) {
        const bool pair = reason[end] >= 0xD800 && reason[end] <= 0xDBFF && end + 1 < reason.size() &&
                          reason[end + 1] >= 0xDC00 && reason[end + 1] <= 0xDFFF;
        char encoded[6];
        size_t n = 0;
        for (size_t k = end; k < end + (pair ? 2 : 1); ++k) {
            const char16_t unit =
                std::u16string_view(u"\\/:*?\"<>|").find(reason[k]) != std::u16string_view::npos ? u'_' : reason[k];
            n += y4Utf8OfUnit(unit, encoded + n);
        }
        if (bytes + n > room) break;
        std::memcpy(out + bytes, encoded, n);
        bytes += n;
        end += pair ? 2 : 1;
    }
    whole = end == reason.size();
    return bytes;
}

// Appends text to a name being built; false when it does not fit.
bool appendName(char* name, size_t& length, size_t size, std::string_view text) {
    if (length + text.size() >= size) return false;
    std::memcpy(name + length, text.data(), text.size());
    length += text.size();
    name[length] = 0;
    return true;
}

bool appendNumber(char* name, size_t& length, size_t size, uint64_t value, int digits) {
    char units[24];
    const char* first = digitsBefore(std::end(units), value, 10, digits);
    return appendName(name, length, size, std::string_view(first, static_cast<size_t>(std::end(units) - first)));
}

// Creates a new report file "<folder>/<stem><counter>.dmz", never opening one that exists or following a link
// planted at its name; an existing name takes the next counter value.
bool createReportFile(vantu::fault::NewFile& file, const char* folder, std::string_view stem) {
    int counter = g_reportCounter.fetch_add(1);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char path[vantu::fault::kMaxPath];
        size_t length = 0;
        path[0] = 0;
        if (!appendName(path, length, sizeof path, folder) || !appendName(path, length, sizeof path, "/") ||
            !appendName(path, length, sizeof path, stem) ||
            !appendNumber(path, length, sizeof path, static_cast<uint64_t>(counter), 1) ||
            !appendName(path, length, sizeof path, ".dmz"))
            return false;
        const auto result = file.create(path);
        if (result != vantu::fault::NewFile::Result::exists) return result == vantu::fault::NewFile::Result::created;
        counter = g_reportCounter.fetch_add(1);
    }
    return false;
}

// Writes the text as UTF-16LE with a terminating zero unit.
void writeFile(vantu::fault::NewFile& file, std::u16string_view text) {
    unsigned char bytes[4096];
    size_t at = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char16_t u = i < text.size() ? text[i] : 0;
        bytes[at++] = static_cast<unsigned char>(u & 0xFF);
        bytes[at++] = static_cast<unsigned char>(u >> 8);
        if (at == sizeof bytes) {
            if (!file.write(bytes, at)) return;
            at = 0;
        }
    }
    file.write(bytes, at);
}

// Builds and writes one report from what was learned beforehand; allocates nothing.
void writeReport(ReportText& text, const Frames& stack, const ReportInputs& in, const Y4ExceptionRecord* record,
                 std::u16string_view reason) {
    struct tm t = localTimeOf(time(nullptr));
    // "<program>.<reason>.<yyyymmddhhmmss>_": room is left for a counter of up to ten digits and ".dmz".
    // Room for the longest program name and the stamp: a name too long for the file system fails at its creation.
    char stem[2 * kMaxNameBytes];
    size_t length = 0;
    stem[0] = 0;
    const size_t stampBytes = 15;
    appendName(stem, length, sizeof stem, in.programName);
    appendName(stem, length, sizeof stem, ".");
    bool whole = true;
    length += reasonForName(reason, length + 1 + stampBytes + 10 + 4, stem + length, whole);
    stem[length] = 0;
    appendName(stem, length, sizeof stem, ".");
    appendNumber(stem, length, sizeof stem, static_cast<unsigned>(t.tm_year + 1900), 4);
    for (int part : {t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
        appendNumber(stem, length, sizeof stem, static_cast<unsigned>(part), 2);
    appendName(stem, length, sizeof stem, "_");

    buildReport(text, stack, record, in);
    // A reason too long for the name is kept whole in the text.
    if (!whole) {
        text.append(u"\r\nReason:  ");
        text.append(reason);
    }
    vantu::fault::NewFile file;
    if (createReportFile(file, in.folder, std::string_view(stem, length))) writeFile(file, text.view());
}

// Learned when a guard is entered, for a fault inside it.
thread_local ReportInputs t_faultInputs;
// The text of a fault's report. Faults of two threads at once take it in turn; the time limit bounds the wait.
ReportText g_faultText;
std::atomic_flag g_faultTextBusy = ATOMIC_FLAG_INIT;

__attribute__((noinline)) void writeFaultReport(const Y4ExceptionRecord* record) {
    while (g_faultTextBusy.test_and_set(std::memory_order_acquire)) SwitchToThread();
    g_faultText.clear();
    Frames stack;
    stack.count = vantu::fault::captureStack(stack.at, 64);
    writeReport(g_faultText, stack, t_faultInputs, record, u"Y4Thread");
    g_faultTextBusy.clear(std::memory_order_release);
}

uint32_t codeOf(vantu::fault::FaultKind kind) {
    using vantu::fault::FaultKind;
    switch (kind) {
        case FaultKind::accessViolation:
            return Y4ExceptionRecord::kAccessViolation;
        case FaultKind::misalignment:
            return Y4ExceptionRecord::kDatatypeMisalignment;
        case FaultKind::illegalInstruction:
            return Y4ExceptionRecord::kIllegalInstruction;
        case FaultKind::integerDivideByZero:
            return Y4ExceptionRecord::kIntegerDivideByZero;
        case FaultKind::floatingPoint:
            return Y4ExceptionRecord::kFloatInvalidOperation;
    }
    return 0;
}

// A fault on a guarded thread writes its report; the fault then goes on to the handling that was there before.
void onFault(const vantu::fault::Fault& fault) {
    if (t_guardDepth <= 0) return;
    t_guardDepth = 0;
    t_inFault = true;
    // Should writing the report wait for a lock the faulting code holds, the process ends.
    vantu::fault::armFaultDeadline(kFaultReportSeconds);
    Y4ExceptionRecord record;
    record.code = codeOf(fault.kind);
    record.context = fault.context;
    record.address = fault.address;
    if (fault.hasAccess) {
        record.parameterCount = 2;
        record.parameters[0] = fault.write ? 1 : 0;
        record.parameters[1] = fault.accessAddress;
    }
    writeFaultReport(&record);
    vantu::fault::disarmFaultDeadline();
    t_inFault = false;
}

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

// Not inlined, so that its frame is the first of the stack it takes.
__attribute__((noinline)) int writeCrashReport(const Y4ExceptionRecord* record, const char16_t* reason) {
    try {
        auto in = std::make_unique<ReportInputs>();
        learnInputs(*in);
        auto text = std::make_unique<ReportText>();
        Frames stack;
        stack.count = vantu::fault::captureStack(stack.at, 64);
        writeReport(*text, stack, *in, record, reason ? std::u16string_view(reason) : std::u16string_view());
    } catch (...) {
    }
    return 1;
}

int crashReportFilter(const Y4ExceptionRecord* record) {
    writeCrashReport(record, u"Y4Thread");
    return 0;  // continue the search
}

void invokeWithCrashReport(Y4Object* object, Y4Object::Method method) {
    vantu::fault::installFaultHandler(onFault);
    g_utcOffset.store(currentUtcOffset());
    learnInputs(t_faultInputs);
    static thread_local vantu::fault::ThreadFaultStack faultStack;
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
