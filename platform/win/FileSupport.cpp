#include "platform/win/FileSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/WinError.h"
#include "platform/host/Host.h"
#include "platform/host/HostSettings.h"
#include "platform/host/InotifyQueue.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"

namespace vantu::win {

namespace {
constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01
}

DWORD errorFromErrno(int error) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EFBIG:  // a file past the size limit: the disk is full for it
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        case EMLINK:  // a file of several links: maybe one outside the host
        case ENXIO:   // a FIFO or device: no file Windows knows
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_GEN_FAILURE;
    }
}

namespace {

// The path-deny faults of the host folder the caller's mapping already checked.
bool isDeniedIn(const std::u16string& full, const std::shared_ptr<const vantu::host::HostFolder>& host) {
    // The settings last found to deny nothing, held so that their address names them alone: settings are read
    // into a new object whenever the file changes, so the same object denies nothing still.
    thread_local std::shared_ptr<const vantu::host::HostSettings> denyingNothing;
    auto settings = vantu::host::HostSettings::of(host);
    if (settings == denyingNothing) return false;
    auto entries = settings->getAll("faults", "path_deny");
    if (entries.empty()) {
        denyingNothing = std::move(settings);
        return false;
    }
    std::u16string folded = vantu::host::foldCase(full);
    for (const auto& entry : entries) {
        std::u16string denied;
        if (vantu::host::PathMap::fullPath(vantu::host::fromUtf8(entry), denied) != ERROR_SUCCESS) continue;
        denied = vantu::host::foldCase(denied);
        if (folded == denied) return true;
        if (denied.back() != u'\\') denied += u'\\';
        if (folded.starts_with(denied)) return true;
    }
    return false;
}

}  // namespace

bool isDeniedPath(const std::u16string& full) { return isDeniedIn(full, vantu::host::Host::folder()); }

DWORD mapForAccess(LPCWSTR path, std::string& hostPath, std::u16string* windowsPath, bool allowWildcards,
                   bool followLast, std::shared_ptr<const vantu::host::HostFolder>* hostFolder, bool confinedUse) {
    if (path == nullptr) return ERROR_INVALID_PARAMETER;
    if (*path == 0) return ERROR_PATH_NOT_FOUND;
    // The folder index and the deny faults answer from one read of the host's change events.
    const vantu::host::InotifyQueue::Snapshot snapshot;
    thread_local std::u16string full;  // kept by the thread: no allocation per call
    std::shared_ptr<const vantu::host::HostFolder> host;
    DWORD e = vantu::host::PathMap::toHost(path, hostPath, &full, allowWildcards, followLast, &host, confinedUse);
    if (e != ERROR_SUCCESS) return e;
    if (isDeniedIn(full, host)) return ERROR_ACCESS_DENIED;
    if (windowsPath != nullptr) windowsPath->assign(full);
    if (hostFolder != nullptr) *hostFolder = std::move(host);
    return ERROR_SUCCESS;
}

int openDriveFile(const vantu::host::HostFolder& host, const std::string& hostPath, int flags, mode_t mode,
                  DWORD& error, struct stat* status) {
    const bool truncate = flags & O_TRUNC;
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || truncate;
    // A FIFO or a device is refused from a look at what the name holds, before any open: opening a device acts on
    // it. One swapped in after the look is opened without blocking and refused below.
    if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL)) {
        struct stat seen {};
        if (vantu::host::inside::status(host, hostPath, seen, true) == 0 && !S_ISREG(seen.st_mode) &&
            !S_ISDIR(seen.st_mode)) {
            error = ERROR_ACCESS_DENIED;
            errno = EACCES;
            return -1;
        }
    }
    // Truncation waits until the file is known to be one the call may write.
    int fd = vantu::host::inside::open(host, hostPath, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        error = errno == ENOENT ? missingError(hostPath) : errorFromErrno(errno);
        return -1;
    }
    error = ERROR_SUCCESS;
    // A file just made by this call is a regular file of one link: nothing to look at (O_NONBLOCK does nothing to
    // regular files and folders, so it stays).
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && status == nullptr) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errorFromErrno(errno);
    else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        error = ERROR_ACCESS_DENIED;
    // Read-only files refuse writing even to root, as on Windows.
    else if (writes && (st.st_nlink > 1 || !(st.st_mode & S_IWUSR)) && !(flags & O_EXCL))
        error = ERROR_ACCESS_DENIED;
    else if (truncate && ::ftruncate(fd, 0) != 0)
        error = errorFromErrno(errno);
    if (error != ERROR_SUCCESS) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (status != nullptr) *status = st;
    return fd;
}

DWORD missingError(const std::string& hostPath) {
    auto slash = hostPath.find_last_of('/');
    struct stat st {};
    if (slash != std::string::npos && (::stat(hostPath.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

FILETIME fileTimeOf(const timespec& time) {
    uint64_t ticks =
        static_cast<uint64_t>((static_cast<int64_t>(time.tv_sec) + kEpochDifference) * 10000000LL + time.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

timespec timespecOf(const FILETIME& time) {
    uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    timespec t{};
    t.tv_sec = static_cast<time_t>(static_cast<int64_t>(ticks / 10000000) - kEpochDifference);
    t.tv_nsec = static_cast<long>((ticks % 10000000) * 100);
    return t;
}

}  // namespace vantu::win
