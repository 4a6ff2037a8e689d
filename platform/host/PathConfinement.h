#pragma once

// Keeps host paths inside the host's drives. A path is walked from the descriptor of "<host>/drives" one component
// at a time with O_NOFOLLOW; links are read and followed by hand, so the kernel never resolves a component on its
// own. A link whose target lies outside the drives (an absolute path elsewhere, or ".." above the drives folder)
// makes the path leave the host: such paths are refused with ERROR_ACCESS_DENIED. Links that stay inside work.

#include <sys/stat.h>

#include <string>

#include "platform/base/WinTypes.h"

namespace vantu::host {

class HostFolder;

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
};

}  // namespace vantu::host
