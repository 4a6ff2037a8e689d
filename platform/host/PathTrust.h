#pragma once

// Folder paths known to name still the folders they named when last looked up, so that a call can skip the look-up.
// A path is trusted once every folder along it carries an inotify watch for its own move and removal, and for folders
// moved into it: none of them can then be moved, removed or put aside by a rename over it without an event in the
// host's change queue, which each call reads before it answers. Any such event drops all trust, and the next calls
// look the paths up again. Paths through a link are never trusted (a link can be pointed elsewhere without an event
// on any folder), nor relative host paths; without inotify nothing is. A mount put over a folder of a trusted path is
// not seen: the folder under it keeps its identity.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantu::host {

class HostFolder;

class PathTrust {
public:
    // Whether the absolute path `path` is trusted to name the folder (device, inode).
    static bool hostFolder(const std::string& path, dev_t device, ino_t inode);
    // Trusts `path`, just found to name the folder (device, inode), from here on when it can be watched so.
    static void learnHostFolder(const std::string& path, dev_t device, ino_t inode);

    // The status of the folder that `relative` (a path below the host folder, without links) names, when trusted.
    static std::optional<struct stat> folder(const std::shared_ptr<const HostFolder>& host, std::string_view relative);
    // Trusts `relative`, just found to name the folder of `status`, from here on when it can be watched so.
    static void learnFolder(const std::shared_ptr<const HostFolder>& host, const std::string& relative,
                            const struct stat& status);
};

}  // namespace vantu::host
