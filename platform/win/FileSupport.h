#pragma once

// Shared pieces of the file and folder calls: mapping with the deny faults, errno to Win32 codes, FILETIME.

#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <string>

#include "platform/base/WinTypes.h"

namespace vantu::host {
class HostFolder;
}

namespace vantu::win {

DWORD errorFromErrno(int error);
// Maps a Windows path for an operation on it: ERROR_SUCCESS, a mapping error, or ERROR_ACCESS_DENIED when the
// host's fault settings deny the path.
// followLast = false: the call acts on a link itself (see PathMap::toHost). hostFolder, when given, receives the
// host folder the mapping checked, for the confined calls that follow (see vantu::host::inside). confinedUse: the
// caller acts on the host path only through those confined calls (see PathMap::toHost).
DWORD mapForAccess(LPCWSTR path, std::string& hostPath, std::u16string* windowsPath = nullptr,
                   bool allowWildcards = false, bool followLast = true,
                   std::shared_ptr<const vantu::host::HostFolder>* hostFolder = nullptr, bool confinedUse = false);
bool isDeniedPath(const std::u16string& fullWindowsPath);
// The error for a missing file: ERROR_PATH_NOT_FOUND when its folder is missing too.
DWORD missingError(const std::string& hostPath);
FILETIME fileTimeOf(const timespec& time);
// Opens a file of the drives for a Windows call: never blocking, and only a regular file or a folder (Windows has
// no other kind), else ERROR_ACCESS_DENIED; a file of more than one link is never opened for writing, as it may be
// one outside the host. -1 with the Win32 error set in `error`.
int openDriveFile(const vantu::host::HostFolder& host, const std::string& hostPath, int flags, mode_t mode,
                  DWORD& error, struct stat* status = nullptr);
timespec timespecOf(const FILETIME& time);

}  // namespace vantu::win
