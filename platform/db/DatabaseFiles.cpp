#include "platform/db/DatabaseFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/base/WinError.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/Utf.h"
#include "platform/win/FileSupport.h"

namespace vantu::db {

bool hostFilePath(const WCHAR* windowsPath, std::string& hostPath) {
    try {
        std::shared_ptr<const vantu::host::HostFolder> host;
        if (vantu::win::mapForAccess(windowsPath, hostPath, nullptr, false, true, &host) != ERROR_SUCCESS) return false;
        // SQLite opens what it is given and would wait for ever on a FIFO: only a regular file, or nothing yet.
        struct stat st {};
        if (vantu::host::inside::status(*host, hostPath, st, true) == 0 && !S_ISREG(st.st_mode)) return false;
        return true;
    } catch (const vantu::host::HostError&) {
        return false;  // no host: nothing maps
    }
}

bool lockDescriptorExclusive(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

namespace {

// Every path's hold is a one-byte lock of its own in one shared lock file of the host's lock folder, at an offset
// made from a hash of the case-folded full path. The database's own folder gets no side file, SQLite's own locks on
// the database are not disturbed, and no file is left behind per path. The locks belong to the open file
// description, so two holds in one process exclude each other like holds of two processes.
struct LockByte {
    std::string file;
    off_t offset = 0;
};

bool lockByteOf(const WCHAR* windowsPath, LockByte& lock) {
    std::string hostPath;
    std::u16string full;
    if (vantu::win::mapForAccess(windowsPath, hostPath, &full) != ERROR_SUCCESS) return false;
    uint64_t h = 1469598103934665603ULL;
    for (char16_t c : vantu::host::foldCase(full)) {
        h = (h ^ static_cast<uint16_t>(c)) * 1099511628211ULL;
    }
    lock.file = "db-paths.lock";
    // Below the largest offset, so that offset and length stay representable.
    lock.offset = static_cast<off_t>(h >> 2);
    return true;
}

}  // namespace

std::unique_ptr<PathHold> PathHold::acquire(const WCHAR* windowsPath, bool exclusive) {
    LockByte lock;
    try {
        if (!lockByteOf(windowsPath, lock)) return nullptr;
    } catch (const vantu::host::HostError&) {
        return nullptr;
    }
    const auto dir = vantu::host::HostDir::current("mutex", true);
    int fd = dir.openFile(lock.file, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return nullptr;
    struct flock range {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = lock.offset;
    range.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PathHold>(new PathHold(fd));
}

PathHold::~PathHold() { ::close(fd_); }

FILE* openPrivateFile(const WCHAR* windowsPath, const char* mode) {
    std::string hostPath;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (vantu::win::mapForAccess(windowsPath, hostPath, nullptr, false, true, &host) != ERROR_SUCCESS) return nullptr;
    int flags = 0;
    if (std::strcmp(mode, "r") == 0) {
        flags |= O_RDONLY;
    } else if (std::strcmp(mode, "w") == 0) {
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    } else if (std::strcmp(mode, "a+") == 0) {
        flags |= O_RDWR | O_CREAT | O_APPEND;
    } else {
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    int fd = vantu::win::openDriveFile(*host, hostPath, flags, 0600, error);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace vantu::db
