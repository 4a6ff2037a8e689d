#pragma once

// Keeps host paths inside the host's drives. A path is walked from the descriptor of "<host>/drives" one component
// at a time with O_NOFOLLOW; links are read and followed by hand, so the kernel never resolves a component on its
// own. A link whose target lies outside the drives (an absolute path elsewhere, or ".." above the drives folder)
// makes the path leave the host: such paths are refused with ERROR_ACCESS_DENIED. Links that stay inside work.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/base/WinTypes.h"
#include "platform/host/HostFiles.h"

namespace vantu::host {

class HostFolder;

// Where a host path ends inside the drives: the folder holding its last name, held open, and that name; with the
// name's own status (no link followed) when the walk took it on the way.
struct InsideName {
    UniqueFd folder;
    std::string name;
    std::optional<struct stat> status;
};

class PathConfinement {
public:
    // ERROR_SUCCESS when the host path (below "<host>/drives") stays inside the drives, ERROR_ACCESS_DENIED when a
    // link takes it out, ERROR_CANT_RESOLVE_FILENAME for a link loop. A missing component ends the walk: nothing
    // lies beyond it. followLast: a link as the last component is followed too (open, attributes), else it is the
    // object acted on (delete, rename).
    static DWORD check(const std::string& hostPath, bool followLast);
    // As check, on the host folder the caller found; found (when given) tells whether the path names something.
    static DWORD check(const HostFolder& host, const std::string& hostPath, bool followLast, bool* found = nullptr);
    // The status of what the path names, links followed only inside the drives; false when missing or outside.
    static bool statInside(const std::string& hostPath, struct stat& st);
    // The folder and last name the path ends at, links followed only inside the drives (the last name too when
    // followLast): as check, and ERROR_PATH_NOT_FOUND when a folder on the way is missing.
    static DWORD resolve(const HostFolder& host, const std::string& hostPath, bool followLast, InsideName& out);
    // Test seam: every openat2 call answers -1 with this errno (0: none), as a kernel without it or a filter that
    // refuses it would; the kernel's walk is tried again from the next call.
    static void failKernelWalks(int error);
};

// The calls on a host path below the drives, done on the descriptor the confinement walk ends on, so that no path
// is resolved twice and a link swapped in meanwhile is never followed (each call takes the last name with
// O_NOFOLLOW). Each answers as its POSIX namesake (-1 and errno); EACCES when a link takes the path out of the
// drives, ELOOP for a link loop.
namespace inside {
// The last name's link is followed inside the drives (an open never blocks on what it opens only when the caller
// adds O_NONBLOCK).
int open(const HostFolder& host, const std::string& hostPath, int flags, mode_t mode = 0);
int makeFolder(const HostFolder& host, const std::string& hostPath, mode_t mode);
// The name itself (a link is removed as a link); folder: rmdir.
int remove(const HostFolder& host, const std::string& hostPath, bool folder);
// The names themselves (a link is moved as a link).
int rename(const HostFolder& host, const std::string& from, const std::string& to);
// A link as the last name is followed inside the drives; a link met at the call itself is refused.
int changeMode(const HostFolder& host, const std::string& hostPath, mode_t mode);
// followLast = false: a link's own status.
int status(const HostFolder& host, const std::string& hostPath, struct stat& st, bool followLast);
}  // namespace inside

}  // namespace vantu::host
