#pragma once

#include <cstdint>
#include <string>

#include "Y4Foundation/Y4Object.h"

namespace Zorv {

// A processor fault or a thrown exception as the crash-report guard saw it, in Windows' terms.
struct Y4ExceptionRecord {
    static constexpr uint32_t kAccessViolation = 0xC0000005;
    static constexpr uint32_t kIllegalInstruction = 0xC000001D;
    static constexpr uint32_t kIntegerDivideByZero = 0xC0000094;
    static constexpr uint32_t kFloatInvalidOperation = 0xC0000090;
    static constexpr uint32_t kDatatypeMisalignment = 0x80000002;
    static constexpr uint32_t kCppException = 0xE06D7363;

    uint32_t code = 0;
    uintptr_t address = 0;  // the faulting instruction; 0 when unknown
    uint32_t parameterCount = 0;
    uintptr_t parameters[2] = {0, 0};  // access violation: 1 for a write, then the address accessed
    const void* context = nullptr;     // the processor's state at a fault (platform/fault), or null
};

// Writes "<program>.<reason>.<yyyymmddhhmmss>_<n>.dmz" (UTF-16LE text) beside the program, or into the folder
// named by VANTU_CRASH_DIR. The reason is cleaned of characters a file name cannot hold and shortened to keep the
// name within 255 bytes (the text then ends with the whole reason). The file is always a new one: a name that
// exists, also as a link, takes the next counter. Never throws; returns 1.
//
// On a processor fault the report is written by the fault handler without the allocator and without the C
// library's time-zone lock: what needs either (the Windows version, the program's path, the folder, the offset
// from UTC) is learned when the guard is entered. Should it still wait on a lock the faulting code holds (the
// loader's, say), a time limit ends the process after a few seconds instead of letting it hang.
int writeCrashReport(const Y4ExceptionRecord* record, const char16_t* reason);

// Calls method on object; every exception or processor fault that leaves it writes one report with the reason
// "Y4Thread" and then continues (a thrown exception to the caller, a fault to the process's default handling).
void invokeWithCrashReport(Y4Object* object, Y4Object::Method method);

// The guard's filter: writes the report and lets the exception go on.
int crashReportFilter(const Y4ExceptionRecord* record);

// The folder reports go to (no trailing separator), and the program's path as reports name it.
std::string crashReportFolder();
std::u16string crashReportProgramPath();

}  // namespace Zorv
