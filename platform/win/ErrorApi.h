#pragma once

#include "platform/win/WinError.h"
#include "platform/win/WinTypes.h"

// The calling thread's last error, as set by the Win32-shaped calls of the stand-in.
DWORD GetLastError();
void SetLastError(DWORD error);
