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

std::atomic<bool> kernelWalks{true};  // cleared when the kernel has no openat2

// The walk done by the kernel in one call, from the folder `at`: no link followed anywhere and nothing resolved
// above that folder. Answers only what the walk by hand would answer the same way: a path reached without links,
// or one whose missing component is reached without links; a link or anything else is left to the hand walk.
std::optional<DWORD> walkWithoutLinks(int at, const char* path, bool followLast, struct stat* last) {
    if (!kernelWalks.load(std::memory_order_relaxed)) return std::nullopt;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, at, path, &how, sizeof how);
    if (fd < 0) {
        if (errno == ENOSYS) kernelWalks.store(false, std::memory_order_relaxed);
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

    DWORD run(const HostFolder& host, const std::string& hostPath, bool followLast, struct stat* last) {
        std::string drives = host.path() + "/drives";
        if (hostPath != drives && !hostPath.starts_with(drives + "/")) return ERROR_ACCESS_DENIED;
        const auto below = belowDrives(hostPath, drives);
        // From the host folder held open, in one call, when the path allows it.
        if (below && !below->empty() && plainComponents(*below)) {
            const std::string path = "drives/" + std::string(*below);
            if (auto done = walkWithoutLinks(host.fd(), path.c_str(), followLast, last)) return *done;
        }
        int fd = ::open(drives.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return ERROR_PATH_NOT_FOUND;
        stack_.push_back(fd);
        if (below) {
            const std::string path = below->empty() ? std::string(".") : std::string(*below);
            if (auto done = walkWithoutLinks(fd, path.c_str(), followLast, last)) return *done;
        }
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
            if (::fstatat(stack_.back(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kMissing;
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
                return ERROR_SUCCESS;
            }
            if (!S_ISDIR(st.st_mode)) return kMissing;
            int fd = ::openat(stack_.back(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return kMissing;
            stack_.push_back(fd);
        }
        // The path ends at a folder reached by "..", a link or the drives folder itself.
        if (last != nullptr && ::fstat(stack_.back(), last) != 0) return kMissing;
        return ERROR_SUCCESS;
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

bool PathConfinement::statInside(const std::string& hostPath, struct stat& st) {
    auto host = Host::folder();
    if (!host) return false;
    Walk walk;
    return walk.run(*host, hostPath, true, &st) == ERROR_SUCCESS;
}

}  // namespace vantu::host
