#pragma once

// Shared pieces of the file and folder calls: mapping with the deny faults, errno to Win32 codes, FILETIME.

#include <time.h>

#include <string>

#include "platform/base/WinTypes.h"

namespace vantu::win {

DWORD errorFromErrno(int error);
// Maps a Windows path for an operation on it: ERROR_SUCCESS, a mapping error, or ERROR_ACCESS_DENIED when the
// host's fault settings deny the path.
// followLast = false: the call acts on a link itself (see PathMap::toHost).
DWORD mapForAccess(LPCWSTR path, std::string& hostPath, std::u16string* windowsPath = nullptr,
                   bool allowWildcards = false, bool followLast = true);
bool isDeniedPath(const std::u16string& fullWindowsPath);
// The error for a missing file: ERROR_PATH_NOT_FOUND when its folder is missing too.
DWORD missingError(const std::string& hostPath);
FILETIME fileTimeOf(const timespec& time);
timespec timespecOf(const FILETIME& time);

}  // namespace vantu::win
