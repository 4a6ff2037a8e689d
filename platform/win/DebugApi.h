#pragma once

#include <string>

#include "platform/base/WinTypes.h"

// Debugger output: each call appends its text to the host's trace log (<host>/log/trace.log) and, when
// VANTU_DEBUG=1, to standard error. A text that does not end its line gets a line end in the log.
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
BOOL IsDebuggerPresent();

namespace vantu::win {
// Where the VANTU_DEBUG=1 copy goes: appended to the file of that name in the host's log folder ("" for standard
// error again), so that a front end that owns the terminal keeps it off the screen.
void setDebugCopyPath(const std::string& path);
}  // namespace vantu::win
