#include "platform/host/PathConfinement.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/host/Host.h"

namespace vantu::host {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for one lookup
// Internal result: a component is missing, so nothing beyond it exists to escape through.
constexpr DWORD kMissing = ERROR_FILE_NOT_FOUND;

void splitInto(std::string_view text, std::deque<std::string>& out, bool front) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (front)
        out.insert(out.begin(), parts.begin(), parts.end());
    else
        out.insert(out.end(), parts.begin(), parts.end());
}

// The resolved spelling of the drives folder, kept while the folder opened is the one it was resolved for. A stale
// spelling could only misread an absolute link target as lying inside: the walk goes on from the drives descriptor,
// so it never leads out.
std::optional<std::string> realDrives(const std::string& drives, int fd) {
    static std::mutex mutex;
    static std::string keptPath, keptReal;
    static dev_t keptDevice = 0;
    static ino_t keptInode = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    std::lock_guard<std::mutex> guard(mutex);
    if (!keptPath.empty() && keptPath == drives && keptDevice == st.st_dev && keptInode == st.st_ino) return keptReal;
    char* real = ::realpath(drives.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    keptPath = drives;
    keptReal = real;
    ::free(real);
    keptDevice = st.st_dev;
    keptInode = st.st_ino;
    return keptReal;
}

std::atomic<bool> kernelWalks{true};  // cleared when openat2 cannot be used
std::atomic<int> kernelWalkFault{0};  // the test seam's answer for every openat2 call

long openat2(int at, const char* path, open_how& how) {
    if (const int fault = kernelWalkFault.load(std::memory_order_relaxed); fault != 0) {
        errno = fault;
        return -1;
    }
    return ::syscall(SYS_openat2, at, path, &how, sizeof how);
}

// An O_PATH open fails so only when openat2 itself is unavailable: a kernel without it (ENOSYS), or a filter that
// refuses it (container seccomp profiles answer EPERM). The walk by hand does the same without it.
void noteUnavailable(int error) {
    if (error == ENOSYS || error == EPERM) kernelWalks.store(false, std::memory_order_relaxed);
}

// The walk done by the kernel in one call, from the folder `at`: no link followed anywhere and nothing resolved
// above that folder. Answers only what the walk by hand would answer the same way: a path reached without links,
// or one whose missing component is reached without links; a link or anything else is left to the hand walk.
std::optional<DWORD> walkWithoutLinks(int at, const char* path, bool followLast, struct stat* last) {
    if (!kernelWalks.load(std::memory_order_relaxed)) return std::nullopt;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = openat2(at, path, how);
    if (fd < 0) {
        noteUnavailable(errno);
        if (errno == ENOENT || errno == ENOTDIR) return kMissing;
        return std::nullopt;
    }
    const bool ok = last == nullptr || ::fstat(static_cast<int>(fd), last) == 0;
    ::close(static_cast<int>(fd));
    return ok ? ERROR_SUCCESS : kMissing;
}

// The part of the host path below the drives folder, when the kernel can walk it as the hand walk would: the hand
// walk reads "x/" as "x" even when x is no folder, the kernel would not.
std::optional<std::string_view> belowDrives(std::string_view hostPath, const std::string& drives) {
    std::string_view relative = hostPath.substr(drives.size());
    while (relative.starts_with('/')) relative.remove_prefix(1);
    if (relative.ends_with('/')) return std::nullopt;
    return relative;
}

// True when no component is empty, "." or "..": walked from the host folder, such a path below "drives" cannot
// leave the drives folder without a link.
bool plainComponents(std::string_view relative) {
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// The directories from the drives folder to the current one, as O_PATH descriptors.
class Walk {
public:
    Walk() = default;
    ~Walk() {
        for (int fd : stack_) ::close(fd);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // ends (when given): the walk stops before acting on the last name, leaving the folder that holds it and the
    // name (a link as the last name followed first when followLast); a missing last name ends it there too.
    DWORD run(const HostFolder& host, const std::string& hostPath, bool followLast, struct stat* last,
              InsideName* ends = nullptr) {
        std::string drives = host.path() + "/drives";
        if (hostPath != drives && !hostPath.starts_with(drives + "/")) return ERROR_ACCESS_DENIED;
        const auto below = belowDrives(hostPath, drives);
        // From the host folder held open, in one call, when the path allows it.
        if (ends == nullptr && below && !below->empty() && plainComponents(*below)) {
            const std::string path = "drives/" + std::string(*below);
            if (auto done = walkWithoutLinks(host.fd(), path.c_str(), followLast, last)) return *done;
        }
        int fd = ::openat(host.fd(), "drives", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return ERROR_PATH_NOT_FOUND;
        stack_.push_back(fd);
        if (ends == nullptr && below) {
            const std::string path = below->empty() ? std::string(".") : std::string(*below);
            if (auto done = walkWithoutLinks(fd, path.c_str(), followLast, last)) return *done;
        }
        ends_ = ends;
        const std::string_view relative = std::string_view(hostPath).substr(drives.size());
        // Absolute link targets are accepted in either spelling of the drives folder.
        roots_.push_back(drives);
        if (auto real = realDrives(drives, fd)) roots_.push_back(std::move(*real));
        std::deque<std::string> pending;
        splitInto(relative, pending, false);
        return walk(pending, followLast, last);
    }

private:
    DWORD walk(std::deque<std::string>& pending, bool followLast, struct stat* last) {
        int links = 0;
        while (!pending.empty()) {
            std::string name = std::move(pending.front());
            pending.pop_front();
            bool isLast = pending.empty();
            if (name == ".") continue;
            if (name == "..") {
                if (stack_.size() == 1) return ERROR_ACCESS_DENIED;
                ::close(stack_.back());
                stack_.pop_back();
                continue;
            }
            struct stat st {};
            if (::fstatat(stack_.back(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (isLast && ends_ != nullptr) return endAt(name);
                return kMissing;
            }
            if (S_ISLNK(st.st_mode) && (!isLast || followLast)) {
                if (++links > kMaxLinks) return ERROR_CANT_RESOLVE_FILENAME;
                char target[PATH_MAX];
                ssize_t n = ::readlinkat(stack_.back(), name.c_str(), target, sizeof target - 1);
                if (n <= 0) return kMissing;
                std::string_view text(target, static_cast<size_t>(n));
                if (text.starts_with('/')) {
                    auto inside = insideRoot(text);
                    if (!inside) return ERROR_ACCESS_DENIED;
                    text = *inside;
                    while (stack_.size() > 1) {
                        ::close(stack_.back());
                        stack_.pop_back();
                    }
                }
                splitInto(text, pending, true);
                continue;
            }
            if (isLast) {
                if (last != nullptr) *last = st;
                if (ends_ != nullptr) return endAt(name, &st);
                return ERROR_SUCCESS;
            }
            if (!S_ISDIR(st.st_mode)) return kMissing;
            int fd = ::openat(stack_.back(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return kMissing;
            stack_.push_back(fd);
        }
        // The path ends at a folder reached by "..", a link or the drives folder itself.
        if (last != nullptr && ::fstat(stack_.back(), last) != 0) return kMissing;
        if (ends_ != nullptr) return endAt(".");
        return ERROR_SUCCESS;
    }

    DWORD endAt(const std::string& name, const struct stat* seen = nullptr) {
        ends_->folder.reset(::fcntl(stack_.back(), F_DUPFD_CLOEXEC, 0));
        ends_->name = name;
        if (seen != nullptr) ends_->status = *seen;
        return ends_->folder.valid() ? ERROR_SUCCESS : kMissing;
    }

    // The part of an absolute link target below the drives folder, or nothing when it points elsewhere.
    std::optional<std::string_view> insideRoot(std::string_view target) const {
        for (const auto& root : roots_) {
            if (target == root) return std::string_view();
            if (target.starts_with(root) && target[root.size()] == '/') return target.substr(root.size() + 1);
        }
        return std::nullopt;
    }

    std::vector<int> stack_;
    std::vector<std::string> roots_;
    InsideName* ends_ = nullptr;
};

}  // namespace

DWORD PathConfinement::check(const std::string& hostPath, bool followLast) {
    auto host = Host::folder();
    if (!host) return ERROR_PATH_NOT_FOUND;
    return check(*host, hostPath, followLast);
}

DWORD PathConfinement::check(const HostFolder& host, const std::string& hostPath, bool followLast, bool* found) {
    Walk walk;
    DWORD e = walk.run(host, hostPath, followLast, nullptr);
    if (found != nullptr) *found = e == ERROR_SUCCESS;
    return e == kMissing ? ERROR_SUCCESS : e;
}

DWORD PathConfinement::resolve(const HostFolder& host, const std::string& hostPath, bool followLast, InsideName& out) {
    out = InsideName{};
    const std::string drives = host.path() + "/drives";
    if (hostPath != drives && !hostPath.starts_with(drives + "/")) return ERROR_ACCESS_DENIED;
    // Most paths hold no link: their folder in one call from the host folder, nothing followed on the way.
    const auto below = belowDrives(hostPath, drives);
    if (below && !below->empty() && plainComponents(*below) && kernelWalks.load(std::memory_order_relaxed)) {
        const size_t slash = below->rfind('/');
        const std::string folder =
            slash == std::string_view::npos ? std::string("drives") : "drives/" + std::string(below->substr(0, slash));
        std::string name(slash == std::string_view::npos ? *below : below->substr(slash + 1));
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = openat2(host.fd(), folder.c_str(), how);
        if (fd >= 0) {
            UniqueFd held(static_cast<int>(fd));
            struct stat st {};
            // A link as the last name to be followed is left to the walk by hand.
            const bool seen = followLast && ::fstatat(held.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (!seen || !S_ISLNK(st.st_mode)) {
                out.folder = std::move(held);
                out.name = std::move(name);
                if (seen) out.status = st;
                return ERROR_SUCCESS;
            }
        } else if (errno == ENOENT || errno == ENOTDIR) {
            return ERROR_PATH_NOT_FOUND;
        } else {
            noteUnavailable(errno);
        }
    }
    Walk walk;
    DWORD e = walk.run(host, hostPath, followLast, nullptr, &out);
    return e == kMissing ? ERROR_PATH_NOT_FOUND : e;
}

void PathConfinement::failKernelWalks(int error) {
    kernelWalkFault.store(error, std::memory_order_relaxed);
    kernelWalks.store(true, std::memory_order_relaxed);
}

namespace inside {

namespace {

// Tries the call on the resolved name; a link swapped in after the walk (ELOOP from O_NOFOLLOW) sends the walk
// round again, and a path that keeps changing under it is refused.
template <typename Call>
int onResolved(const HostFolder& host, const std::string& hostPath, bool followLast, Call call) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        InsideName at;
        switch (PathConfinement::resolve(host, hostPath, followLast, at)) {
            case ERROR_SUCCESS:
                break;
            case ERROR_ACCESS_DENIED:
                errno = EACCES;
                return -1;
            case ERROR_CANT_RESOLVE_FILENAME:
                errno = ELOOP;
                return -1;
            default:
                errno = ENOENT;
                return -1;
        }
        int result = call(at);
        if (result >= 0 || errno != ELOOP || !followLast) return result;
    }
    errno = EACCES;
    return -1;
}

}  // namespace

int open(const HostFolder& host, const std::string& hostPath, int flags, mode_t mode) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    // "<host>/drives/<below>": the part from "drives/" on is the path from the host folder, taken from hostPath as
    // it stands (every file call passes here, so it makes no copy).
    const std::string& root = host.path();
    constexpr std::string_view kDrives = "/drives/";
    const size_t from = root.size() + 1;
    const bool plain = hostPath.size() > root.size() + kDrives.size() && hostPath.starts_with(root) &&
                       std::string_view(hostPath).substr(root.size(), kDrives.size()) == kDrives &&
                       hostPath[root.size() + kDrives.size()] != '/' && !hostPath.ends_with('/') &&
                       plainComponents(std::string_view(hostPath).substr(root.size() + kDrives.size()));
    // One call from the host folder when no link stands on the way.
    if (plain && kernelWalks.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = openat2(host.fd(), hostPath.c_str() + from, how);
        if (fd >= 0) return static_cast<int>(fd);
        // EPERM may be the file's own answer (an immutable file opened to write) or a filter's: the walk by hand
        // tells, and its folder lookup turns the kernel's walk off when openat2 is what was refused.
        if (errno == ENOSYS) kernelWalks.store(false, std::memory_order_relaxed);
        if (errno != ELOOP && errno != ENOSYS && errno != EPERM && errno != EXDEV && errno != EAGAIN) return -1;
    }
    return onResolved(host, hostPath, true,
                      [&](const InsideName& at) { return ::openat(at.folder.get(), at.name.c_str(), flags, mode); });
}

int makeFolder(const HostFolder& host, const std::string& hostPath, mode_t mode) {
    return onResolved(host, hostPath, false,
                      [&](const InsideName& at) { return ::mkdirat(at.folder.get(), at.name.c_str(), mode); });
}

int remove(const HostFolder& host, const std::string& hostPath, bool folder) {
    return onResolved(host, hostPath, false, [&](const InsideName& at) {
        return ::unlinkat(at.folder.get(), at.name.c_str(), folder ? AT_REMOVEDIR : 0);
    });
}

int rename(const HostFolder& host, const std::string& from, const std::string& to) {
    return onResolved(host, from, false, [&](const InsideName& source) {
        return onResolved(host, to, false, [&](const InsideName& target) {
            return ::renameat(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str());
        });
    });
}

int changeMode(const HostFolder& host, const std::string& hostPath, mode_t mode) {
    return onResolved(host, hostPath, true, [&](const InsideName& at) {
        // A file of several links may be one outside the host: its mode is not the host's to change.
        struct stat st {};
        if (::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink > 1) {
            errno = EMLINK;
            return -1;
        }
        // Taken on the name itself: a link there now is refused, never followed.
        int rc = ::fchmodat(at.folder.get(), at.name.c_str(), mode, AT_SYMLINK_NOFOLLOW);
        if (rc != 0 && (errno == EOPNOTSUPP || errno == ENOTSUP)) errno = ELOOP;
        return rc;
    });
}

int status(const HostFolder& host, const std::string& hostPath, struct stat& st, bool followLast) {
    return onResolved(host, hostPath, followLast, [&](const InsideName& at) {
        // The walk's own look at the name serves when it took one: the name is not looked at twice.
        if (at.status)
            st = *at.status;
        else if (::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        // A link found where the walk found none: to be walked again.
        if (followLast && S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return -1;
        }
        return 0;
    });
}

}  // namespace inside

bool PathConfinement::statInside(const std::string& hostPath, struct stat& st) {
    auto host = Host::folder();
    if (!host) return false;
    Walk walk;
    return walk.run(*host, hostPath, true, &st) == ERROR_SUCCESS;
}

}  // namespace vantu::host
