#pragma once

#include <string>

#include "platform/base/WinTypes.h"

// The Windows path of the running program (module null or GetModuleHandleW(nullptr)): the program's file mapped
// back into the host. A program run from outside the host's drives is named "<main drive>:\<file name>".
// Returns the number of characters copied; when the buffer is too small the path is cut to size - 1 characters,
// size is returned and the last error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);

namespace vantu::win {
// Tests: the Windows path reported for the running program (empty: back to the real one).
void overrideModuleFileName(const std::u16string& path);
}  // namespace vantu::win
