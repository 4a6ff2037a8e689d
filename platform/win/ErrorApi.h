#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// The calling thread's last error, as set by the Win32-shaped calls of the stand-in.
DWORD GetLastError();
void SetLastError(DWORD error);
