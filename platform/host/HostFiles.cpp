/*
 * Confines file work to folders below a host folder by walking each relative path one component at
 * a time with openat beneath a held descriptor, opening no component that is a link, "..", or
 * contains a slash. HostDir wraps that descriptor, which UniqueFd owns, and its members act only
 * on single names accepted by isName. openFile admits regular files only and, for writing, only
 * files with one link. replace writes temporaries named "<name>.tmp.<pid>.<n>", the form
 * sweepTemporaries parses to remove those left by processes that have ended.
 */
#include "platform/host/HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include "platform/host/Host.h"

namespace vantu::host {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// A single entry of this folder: empty, ".", "..", or any name holding a slash or NUL is refused.
bool HostDir::isName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

namespace {

// One folder below `at`, never through a link: with O_PATH and O_NOFOLLOW a link would be opened as itself, which
// O_DIRECTORY refuses.
int openFolder(int at, const std::string& name, bool create) {
    // The first pass may fail with ENOENT; the folder is then made and the second pass opens it,
    // EEXIST meaning another caller made it in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT || !create) {
            // A link opened with O_NOFOLLOW fails with ENOTDIR here; it is reported as ELOOP so
            // errno tells a link from a plain file.
            if (fd < 0 && errno == ENOTDIR) {
                struct stat st {};
                if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
            }
            return fd;
        }
        if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

HostDir HostDir::open(const HostFolder& host, std::string_view relative, bool create) {
    // The first folder is opened beneath the host's own descriptor; only the host folder itself takes a copy of it.
    UniqueFd current;
    // Empty components from doubled or trailing slashes are skipped, e.g. "drives//C/" opens
    // drives, then C.
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (!isName(part)) {
            errno = EINVAL;
            return {};
        }
        // Each folder is opened beneath the previous one's descriptor, so a rename of a folder
        // already passed does not redirect the walk.
        UniqueFd next(openFolder(current.valid() ? current.get() : host.fd(), std::string(part), create));
        if (!next.valid()) return {};
        current = std::move(next);
    }
    // An empty path, or slashes only, gives a fresh descriptor of the host folder itself, so the
    // HostDir owns its own.
    if (!current.valid()) current.reset(::openat(host.fd(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) return {};
    return HostDir(std::move(current));
}

HostDir HostDir::open(const std::string& root, std::string_view relative, bool create) {
    std::string spelled = root;
    while (spelled.size() > 1 && spelled.back() == '/') spelled.pop_back();
    // Trailing slashes are dropped before comparing, so "/h/" matches a current host of "/h".
    if (auto host = Host::folder(); host && host->path() == spelled) return open(*host, relative, create);
    // Another host than the current one (a tool or test naming it): its folder as named, the rest beneath it.
    int fd = ::open(spelled.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    // other closes its descriptor on return; the HostDir holds descriptors of its own, opened
    // beneath it.
    HostFolder other(spelled, fd);
    return open(other, relative, create);
}

HostDir HostDir::current(std::string_view relative, bool create) {
    auto host = Host::folder();
    if (!host) {
        errno = ENOENT;
        return {};
    }
    return open(*host, relative, create);
}

HostDir HostDir::sub(std::string_view name, bool create) const {
    if (!valid() || !isName(name)) {
        errno = EINVAL;
        return {};
    }
    return HostDir(UniqueFd(openFolder(fd(), std::string(name), create)));
}

int HostDir::openFile(std::string_view name, int flags, mode_t mode) const {
    if (!valid() || !isName(name)) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file check then refuses;
    // O_NOFOLLOW makes a final link fail rather than be followed.
    int fd =
        ::openat(this->fd(), std::string(name).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    // Truncating counts as writing even through a read-only open.
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (!S_ISREG(st.st_mode))
        refusal = EINVAL;
    else if (writes && st.st_nlink > 1)
        refusal = EMLINK;
    // The descriptor is closed before errno is set, so close cannot overwrite the reason.
    if (refusal != 0) {
        ::close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

bool HostDir::stat(std::string_view name, struct stat& st) const {
    return valid() && isName(name) && ::fstatat(fd(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool HostDir::read(std::string_view name, std::string& content) const {
    content.clear();
    UniqueFd fd(openFile(name, O_RDONLY));
    if (!fd.valid()) return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // An error midway returns false with content holding what was read so far.
        if (n < 0) return false;
        if (n == 0) return true;
        content.append(buffer, static_cast<size_t>(n));
    }
}

bool writeFully(int fd, std::string_view data, size_t* written) {
    size_t done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure so the loop cannot spin; written reports the bytes
        // that did land, e.g. 3 of 10.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    if (written != nullptr) *written = done;
    return ok;
}

bool copyFully(int from, int to) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // 0 is end of input and success; a negative count is a read error.
        if (n <= 0) return n == 0;
        if (!writeFully(to, std::string_view(buffer, static_cast<size_t>(n)))) return false;
    }
}

bool HostDir::replace(std::string_view name, std::string_view content, bool durable) const {
    static std::atomic<unsigned> counter{0};
    if (!valid() || !isName(name)) return false;
    const std::string temp = std::string(name) + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    // O_EXCL refuses a leftover of the same name instead of reusing it.
    UniqueFd fd(openFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (!fd.valid()) return false;
    // fsync, only when durable, puts the content on disk before the rename makes it visible.
    bool ok = writeFully(fd.get(), content) && (!durable || ::fsync(fd.get()) == 0);
    // release hands the descriptor to close so UniqueFd does not close it again; a close error
    // counts as failure.
    ok = ::close(fd.release()) == 0 && ok;
    if (ok && ::renameat(this->fd(), temp.c_str(), this->fd(), std::string(name).c_str()) != 0) ok = false;
    // A failed attempt leaves no temporary behind, and the target keeps its old content.
    if (!ok) ::unlinkat(this->fd(), temp.c_str(), 0);
    return ok;
}

bool HostDir::append(std::string_view name, std::string_view data, mode_t mode) const {
    UniqueFd fd(openFile(name, O_WRONLY | O_CREAT | O_APPEND, mode));
    return fd.valid() && writeFully(fd.get(), data);
}

bool HostDir::remove(std::string_view name) const {
    return valid() && isName(name) && ::unlinkat(fd(), std::string(name).c_str(), 0) == 0;
}

bool HostDir::rename(std::string_view from, std::string_view to) const {
    return valid() && isName(from) && isName(to) &&
           ::renameat(fd(), std::string(from).c_str(), fd(), std::string(to).c_str()) == 0;
}

std::vector<std::string> HostDir::names() const {
    std::vector<std::string> out;
    if (!valid()) return out;
    // The HostDir's own descriptor is O_PATH and cannot be listed, so a readable one is opened;
    // closedir closes it.
    int fd = ::openat(this->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return out;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return out;
    }
    while (dirent* e = ::readdir(dir)) {
        std::string_view name(e->d_name);
        if (name != "." && name != "..") out.emplace_back(name);
    }
    ::closedir(dir);
    return out;
}

void HostDir::sweepTemporaries(std::string_view of, bool all) const {
    for (const std::string& name : names()) {
        // "<name>.tmp.<pid>.<n>"
        const size_t mark = name.rfind(".tmp.");
        // of, when given, keeps only temporaries of that name: the text before the last ".tmp."
        // must equal it.
        if (mark == std::string::npos || (!of.empty() && std::string_view(name).substr(0, mark) != of)) continue;
        const char* first = name.data() + mark + 5;
        const char* last = name.data() + name.size();
        long pid = 0;
        auto [end, error] = std::from_chars(first, last, pid);
        // The pid must be followed by '.', e.g. "a.ini.tmp.412.3" yields 412; names of another
        // form are left alone.
        if (error != std::errc() || end == last || *end != '.' || pid <= 0) continue;
        // Unless all, only temporaries whose writer is gone are removed: signal 0 sends nothing
        // and fails with ESRCH when no such process exists.
        if (all || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) ::unlinkat(fd(), name.c_str(), 0);
    }
}

}  // namespace vantu::host
