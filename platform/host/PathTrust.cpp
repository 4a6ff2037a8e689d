#include "platform/host/PathTrust.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/InotifyQueue.h"

namespace vantu::host {

namespace {

// The folders above the host folder and the host folder itself are not empty, so none can be put aside by a rename
// over it. A folder inside the host may be, once emptied, and the folder put aside tells of it only when nothing holds
// it open: the rename shows as a folder moved into the folder holding it, which a trusted path watches too (the last
// folder of a path is the only one that can be empty, and the one before it is on the path). Watching for that, not
// for a change of the folder's attributes, leaves the files in the folder unwatched: the kernel has nothing to do for
// their opens, writes and closes.
constexpr uint32_t kOutside = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
constexpr uint32_t kInside = kOutside | IN_MOVED_TO;
constexpr uint32_t kLost = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;
// Bounds on what is kept; past them all is dropped and learned again.
constexpr size_t kMaxFolders = 256;
constexpr size_t kMaxWatches = 1024;

bool sameFolder(const struct stat& a, dev_t device, ino_t inode) { return a.st_dev == device && a.st_ino == inode; }

// The names of a path split at '/', or nothing when one is empty, "." or "..".
std::optional<std::vector<std::string_view>> names(std::string_view path) {
    std::vector<std::string_view> out;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        out.push_back(name);
        start = end + 1;
    }
    return out;
}

class Trust {
public:
    bool hostFolder(const std::string& path, dev_t device, ino_t inode) {
        std::lock_guard<std::mutex> guard(mutex_);
        refresh();
        return hostTrusted_ && hostPath_ == path && hostDevice_ == device && hostInode_ == inode;
    }

    void learnHostFolder(const std::string& path, dev_t device, ino_t inode) {
        std::lock_guard<std::mutex> guard(mutex_);
        refresh();
        if (hostPath_ == path && hostDevice_ == device && hostInode_ == inode) return;  // trusted, or cannot be
        hostTrusted_ = false;
        hostPath_ = path;
        hostDevice_ = device;
        hostInode_ = inode;
        if (path.size() < 2 || path[0] != '/') return;
        const auto parts = names(std::string_view(path).substr(1));
        if (!parts) return;
        int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int last = watchDown(fd, *parts, kOutside);
        struct stat opened {
        }, named{};
        // Looked up again once every folder is watched: a move before its watch would leave the path elsewhere.
        hostTrusted_ = last >= 0 && ::fstat(last, &opened) == 0 && sameFolder(opened, device, inode) &&
                       ::stat(path.c_str(), &named) == 0 && sameFolder(named, device, inode);
        if (last >= 0) ::close(last);
    }

    std::optional<struct stat> folder(const std::shared_ptr<const HostFolder>& host, std::string_view relative) {
        std::lock_guard<std::mutex> guard(mutex_);
        refresh();
        adopt(host);
        auto it = folders_.find(relative);
        if (it == folders_.end()) return std::nullopt;
        return it->second;
    }

    void learnFolder(const std::shared_ptr<const HostFolder>& host, const std::string& relative,
                     const struct stat& status) {
        std::lock_guard<std::mutex> guard(mutex_);
        refresh();
        adopt(host);
        if (folders_.count(relative) != 0 || untrusted_.count(relative) != 0) return;
        if (folders_.size() + untrusted_.size() >= kMaxFolders) dropAll();
        untrusted_.insert(relative);
        const auto parts = names(relative);
        if (!parts) return;
        const int last = watchDown(::dup(host->fd()), *parts, kInside);
        if (last < 0) return;
        struct stat opened {
        }, named{};
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const int again = static_cast<int>(::syscall(SYS_openat2, host->fd(), relative.c_str(), &how, sizeof how));
        const bool same = ::fstat(last, &opened) == 0 && sameFolder(opened, status.st_dev, status.st_ino) &&
                          again >= 0 && ::fstat(again, &named) == 0 && sameFolder(named, status.st_dev, status.st_ino);
        ::close(last);
        if (again >= 0) ::close(again);
        if (!same) return;
        untrusted_.erase(relative);
        folders_.emplace(relative, status);
    }

private:
    // Opens each name below `fd` in turn (no links), watching every folder opened; the last one's descriptor, or
    // -1. Takes `fd`.
    int watchDown(int fd, const std::vector<std::string_view>& parts, uint32_t mask) {
        for (std::string_view part : parts) {
            if (fd < 0) return -1;
            const int next = ::openat(fd, std::string(part).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (fd < 0) return -1;
            // The watch goes on the very folder opened, whatever its path names by now.
            const int wd =
                watches_.size() < kMaxWatches
                    ? InotifyQueue::shared().addWatch(InotifyQueue::kPaths, "/proc/self/fd/" + std::to_string(fd), mask)
                    : -1;
            if (wd < 0) {
                ::close(fd);
                return -1;
            }
            watches_.insert(wd);
        }
        return fd;
    }

    // Watches of an earlier queue (before a fork) are gone, and all trust with them; then every queued move,
    // removal or change of a watched folder drops all trust.
    void refresh() {
        const unsigned epoch = InotifyQueue::shared().epoch();
        if (epoch_ != epoch) {
            watches_.clear();
            forget();
            epoch_ = epoch;
        }
        bool lost = false;
        InotifyQueue::shared().take(InotifyQueue::kPaths, [&](const inotify_event& event) {
            if (event.mask & IN_Q_OVERFLOW) lost = true;
            // Events of names inside a watched folder carry the name; those of the folder itself do not.
            else if (event.len == 0 && (event.mask & kLost) && watches_.count(event.wd) != 0)
                lost = true;
            // A folder moved in may have been put over a folder of a trusted path.
            else if ((event.mask & IN_MOVED_TO) && (event.mask & IN_ISDIR) && watches_.count(event.wd) != 0)
                lost = true;
        });
        if (lost) dropAll();
    }

    // Folder paths are relative to one host folder.
    void adopt(const std::shared_ptr<const HostFolder>& host) {
        if (folderHost_.lock() == host) return;
        folders_.clear();
        untrusted_.clear();
        folderHost_ = host;
    }

    void forget() {
        hostTrusted_ = false;
        hostPath_.clear();
        hostDevice_ = 0;
        hostInode_ = 0;
        folders_.clear();
        untrusted_.clear();
    }

    void dropAll() {
        for (int wd : watches_) InotifyQueue::shared().removeWatch(InotifyQueue::kPaths, wd);
        watches_.clear();
        forget();
    }

    std::mutex mutex_;
    unsigned epoch_ = 0;
    std::unordered_set<int> watches_;
    // The host folder path last learned: trusted, or found not to be (then not tried again while it names the same
    // folder).
    bool hostTrusted_ = false;
    std::string hostPath_;
    dev_t hostDevice_ = 0;
    ino_t hostInode_ = 0;
    std::weak_ptr<const HostFolder> folderHost_;
    // Looked up by a view of the caller's path, without a copy.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, struct stat, Hash, std::equal_to<>> folders_;
    std::unordered_set<std::string> untrusted_;
};

Trust& trust() {
    static Trust* instance = new Trust;  // never destroyed: used from threads until the process ends
    return *instance;
}

}  // namespace

bool PathTrust::hostFolder(const std::string& path, dev_t device, ino_t inode) {
    return trust().hostFolder(path, device, inode);
}

void PathTrust::learnHostFolder(const std::string& path, dev_t device, ino_t inode) {
    trust().learnHostFolder(path, device, inode);
}

std::optional<struct stat> PathTrust::folder(const std::shared_ptr<const HostFolder>& host, std::string_view relative) {
    return trust().folder(host, relative);
}

void PathTrust::learnFolder(const std::shared_ptr<const HostFolder>& host, const std::string& relative,
                            const struct stat& status) {
    trust().learnFolder(host, relative, status);
}

}  // namespace vantu::host
