#pragma once

// Windows paths of the system code mapped onto the host folder: "X:\a\b" -> "<host>/drives/X/a/b". Each existing
// component is found without regard to case; new names keep the case given. Names holding "<>|?* (wildcards
// only where a search pattern is allowed), ':' outside the drive or control characters are refused, and a full
// path keeps within MAX_PATH; links planted in a drive never lead out of the host. The reverse map turns a host file
// back into its Windows path.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

namespace vantu::host {

class HostFolder;

class PathMap {
public:
    // The full Windows form: separators unified, "." and ".." applied, relative paths joined to the current
    // folder. Returns ERROR_SUCCESS or a Win32 error (ERROR_INVALID_NAME, ERROR_BAD_NETPATH, ...).
    static DWORD fullPath(std::u16string_view path, std::u16string& full, bool allowWildcards = false);
    // The host file of a Windows path. The drive must exist in the host (else ERROR_PATH_NOT_FOUND).
    // windowsPath, when given, receives the full path with the case of the components that exist.
    // A path that a link takes out of the host's drives answers ERROR_ACCESS_DENIED (see PathConfinement);
    // followLast = false for calls that act on a link itself rather than on its target (delete, rename).
    // hostFolder, when given, receives the host folder the call checked, for further use within the same call.
    // confinedUse: the caller acts on the host path only through the confined calls (PathConfinement's inside::),
    // which refuse a link leading out themselves; a name its folder's kept listing settles then needs no walk here.
    static DWORD toHost(std::u16string_view path, std::string& hostPath, std::u16string* windowsPath = nullptr,
                        bool allowWildcards = false, bool followLast = true,
                        std::shared_ptr<const HostFolder>* hostFolder = nullptr, bool confinedUse = false);
    // The Windows path of a host file, or nothing when it lies outside the host's drives.
    static std::optional<std::u16string> toWindows(const std::string& hostPath);

    // The process's current folder (Windows form). Starts as the real working folder when that lies in the
    // host's drives, else as the root of the main drive.
    static std::u16string currentDirectory();
    static DWORD setCurrentDirectory(std::u16string_view path);

    // The host's main drive letter (settings [drives] main, 'C' by default).
    static char mainDrive();
    static bool isValidComponent(std::u16string_view name, bool allowWildcards);
};

}  // namespace vantu::host
