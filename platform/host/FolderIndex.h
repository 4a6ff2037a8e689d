#pragma once

// Names of host folders without regard to case, so that resolving a new name in a folder of n entries costs a
// lookup rather than a listing. A folder is listed once and then kept up to date from the kernel's change events
// (inotify), which are queued before the changing call returns: a listing answered from the index is as current as
// a fresh one. Without events (no inotify, too many folders, an overflowed queue) folders are listed each time.
// The index only names entries; callers keep every confinement check on the paths they build from them.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace vantu::host {

class FolderIndex {
public:
    // The entry of the host folder whose name equals `name` without regard to case, or nothing when there is none
    // (or the folder cannot be listed). When several entries match, one of them.
    // status, when given, is the folder's status just taken by the caller (links followed), which spares a stat.
    static std::optional<std::string> find(const std::string& folder, std::u16string_view name,
                                           const struct stat* status = nullptr);
    // What the kept listing of a folder tells of a name, without listing the folder: kept is false when the folder
    // (status: its status just taken, by identity) has no kept listing; else entry is the matching name, if any.
    struct Known {
        bool kept = false;
        std::optional<std::string> entry;
    };
    static Known known(const struct stat& folder, std::u16string_view name);
    // Drops every kept listing (tests; a forked child starts afresh on its own).
    static void reset();
};

}  // namespace vantu::host
