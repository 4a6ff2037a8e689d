#pragma once

#include "platform/base/WinTypes.h"

// Debugger output: each call appends its text to the host's trace log (<host>/log/trace.log) and, when
// VANTU_DEBUG=1, to standard error. A text that does not end its line gets a line end in the log.
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
BOOL IsDebuggerPresent();
